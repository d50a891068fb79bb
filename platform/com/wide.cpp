/*
 * Converts text between UTF-8, UTF-16 and the ANSI code page; the ANSI pair goes by way of UTF-16,
 * because the system functions convert only to or from wide text.
 */
#include "platform/com/wide.h"

#include <windows.h>

namespace cab::com {
namespace {

std::wstring toWide(std::string_view bytes, UINT codePage) {
    // The system call treats a size of zero as an error, so empty text returns early.
    if (bytes.empty()) return {};
    const int size = static_cast<int>(bytes.size());
    // The first call only measures. With an explicit size no terminator is counted: the two UTF-8
    // bytes C3 A9 give length 1.
    const int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), size, out.data(), length);
    return out;
}

std::string fromWide(std::wstring_view text, UINT codePage) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), size, out.data(), length, nullptr, nullptr);
    return out;
}

}  // namespace

std::wstring widen(std::string_view utf8) {
    return toWide(utf8, CP_UTF8);
}
std::string narrow(std::wstring_view utf16) {
    return fromWide(utf16, CP_UTF8);
}
std::string toAnsi(std::string_view utf8) {
    return fromWide(widen(utf8), CP_ACP);
}
std::string fromAnsi(std::string_view ansi) {
    return narrow(toWide(ansi, CP_ACP));
}

}  // namespace cab::com
