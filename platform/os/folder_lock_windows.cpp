#include <windows.h>

#include <filesystem>

#include "platform/os/folder_lock.h"
#include "platform/os/utf8_path.h"

namespace cab::os {

namespace {

// A folder has no lock of its own on Windows: a named mutex stands for it, named after the folder's
// full path with case folded (one folder, however it is spelled, is one mutex; the name holds no
// backslash the namespace would read).
std::wstring mutexName(const std::string& utf8Folder) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::weakly_canonical(pathFromUtf8(utf8Folder), ec);
    if (ec) full = std::filesystem::absolute(pathFromUtf8(utf8Folder), ec);
    std::wstring text = full.wstring();
    while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
    if (!text.empty()) ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (wchar_t c : text) {
        hash ^= static_cast<std::uint16_t>(c);
        hash *= 1099511628211ull;
    }
    wchar_t digits[17];
    for (int i = 15; i >= 0; --i, hash >>= 4) digits[i] = L"0123456789abcdef"[hash & 0xF];
    digits[16] = L'\0';
    return std::wstring(L"Local\\cabinet-folder-") + digits;
}

}  // namespace

FolderLock::FolderLock(const std::string& utf8Folder) : handle_(0) {
    const DWORD attributes = ::GetFileAttributesW(pathFromUtf8(utf8Folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    handle_ = reinterpret_cast<std::intptr_t>(::CreateMutexW(nullptr, FALSE, mutexName(utf8Folder).c_str()));
}

FolderLock::~FolderLock() {
    if (!handle_) return;
    if (held_) ::ReleaseMutex(reinterpret_cast<HANDLE>(handle_));
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool FolderLock::take(std::chrono::milliseconds wait) {
    if (!handle_ || held_) return true;
    // A holder that died leaves the mutex abandoned: it is ours then, as a closed folder's lock is.
    const DWORD got =
        ::WaitForSingleObject(reinterpret_cast<HANDLE>(handle_), static_cast<DWORD>(wait.count()));
    if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) return got == WAIT_FAILED;
    held_ = true;
    return true;
}

}  // namespace cab::os
