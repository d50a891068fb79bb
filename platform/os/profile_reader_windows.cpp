#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/com/wide.h"
#include "platform/os/code_page.h"
#include "platform/os/profile_reader.h"

namespace cab::os {
namespace {

UINT codePageOf(const std::string& name) {
    // The names the settings use: "UTF-8", "WINDOWS-1252", "CP1252".
    std::string digits;
    for (char c : name)
        if (c >= '0' && c <= '9') digits += c;
    if (name == "UTF-8" || name == "utf-8") return CP_UTF8;
    return digits.empty() ? 0 : static_cast<UINT>(std::stoul(digits));
}

}  // namespace

// The system's own reader. Every text crosses in the ANSI code page, as the "A" function takes and
// gives it; the count is the system's.
ProfileString getPrivateProfileString(std::string_view section, std::string_view key,
                                      std::string_view defaultText, std::uint32_t bufferSize,
                                      const std::string& path) {
    const std::string ansiSection = com::toAnsi(section);
    const std::string ansiKey = com::toAnsi(key);
    // The system strips a default's trailing blanks, and so does the reader on our platform; done
    // here first, every version of the system gives the same (Wine's keeps one blank).
    std::string_view trimmed = defaultText;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    const std::string ansiDefault = com::toAnsi(trimmed);
    const std::string ansiPath = com::toAnsi(path);
    std::vector<char> buffer(static_cast<std::size_t>(bufferSize) + 1, '\0');
    const DWORD count = GetPrivateProfileStringA(ansiSection.c_str(), ansiKey.c_str(), ansiDefault.c_str(),
                                                 buffer.data(), bufferSize, ansiPath.c_str());
    return ProfileString{com::fromAnsi(std::string_view(buffer.data(), count)), count};
}

// The system's ANSI code page is the station's and no program changes it: only that one is taken.
void setAnsiCodePage(std::string iconvName) {
    if (!isKnownCodePage(iconvName) || codePageOf(iconvName) != GetACP())
        throw std::invalid_argument("the system reads profile files in its own ANSI code page, " +
                                    ansiCodePage() + ", not " + iconvName);
}

std::string ansiCodePage() {
    return "CP" + std::to_string(GetACP());
}

void clearProfileCache() {}

}  // namespace cab::os
