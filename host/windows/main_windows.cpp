// cabinet.exe: the Windows host. Its arguments arrive as the system's wide strings and go on as UTF-8;
// its output is UTF-8, as the Linux host's is.
#include <windows.h>

#include <ole2.h>
#include <shellapi.h>

#include <iostream>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "platform/com/wide.h"

int main() {
    SetConsoleOutputCP(CP_UTF8);
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(cab::com::narrow(wide[i]));
    LocalFree(wide);
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    if (FAILED(OleInitialize(nullptr))) {
        std::cerr << "cabinet: the system's COM cannot be started\n";
        return 1;
    }
    const int code =
        cab::host::runCommandLine(static_cast<int>(argv.size()), argv.data(), std::cout, std::cerr);
    std::cout.flush();
    OleUninitialize();
    return code;
}
