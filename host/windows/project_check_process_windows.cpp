// Each run of a check in a process of its own on Windows: the program itself, started again with the
// hidden command check-run, answers on its standard output.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "host/project_check_run.h"
#include "platform/com/wide.h"
#include "platform/os/module_file.h"

namespace cab::host {
namespace {

// One argument as the system's command-line parsing reads it back whole.
std::wstring quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    std::size_t slashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

std::string systemError(const char* what) {
    return std::string(what) + " (error " + std::to_string(GetLastError()) + ")";
}

}  // namespace

PageRunResult runPageForCheck(const Project& project, int machine, int resolution) {
    PageRunResult failed;
    const auto program = os::moduleFileName(reinterpret_cast<const void*>(&runPageForCheck));
    if (!program) {
        failed.failure = "the checker does not know its own program file";
        return failed;
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0)) {
        failed.failure = systemError("no pipe to run the page in");
        return failed;
    }
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    std::wstring line = quoted(com::widen(*program)) + L" check-run " + quoted(project.folder.wstring()) +
                        L" " + std::to_wstring(machine) + L" " + std::to_wstring(resolution);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = write;
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    const BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child);
    CloseHandle(write);
    if (!started) {
        failed.failure = systemError("no process to run the page in");
        CloseHandle(read);
        return failed;
    }
    CloseHandle(child.hThread);
    // A run that takes too long is ended; its pipe then closes and the reading below ends too.
    std::atomic<bool> timedOut = false;
    std::thread watch([&] {
        if (WaitForSingleObject(child.hProcess, PageRunSeconds * 1000) == WAIT_TIMEOUT) {
            timedOut = true;
            TerminateProcess(child.hProcess, 1);
        }
    });
    std::string answer;
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n > 0)
        if (answer.size() < MaxPageRunAnswerBytes) answer.append(buffer, n);
    CloseHandle(read);
    watch.join();
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    if (timedOut) {
        failed.failure = "the page did not finish within " + std::to_string(PageRunSeconds) + " s";
        return failed;
    }
    // An exception that ended the process is its exit code (0xC0000005 for an access violation).
    if (code >= 0xC0000000u) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
        failed.failure = std::string("the page crashed (exception ") + text + ")";
        return failed;
    }
    return pageRunFromJson(answer);
}

}  // namespace cab::host
