#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/os/profile_reader.h"

namespace cab::os {
void PrintTo(const ProfileString& value, std::ostream* out);
}  // namespace cab::os

namespace cab::testing {

// What the system's GetPrivateProfileStringA gives for a row where our reader deliberately reads
// otherwise, and why.
struct SystemRead {
    os::ProfileString result;
    const char* why = "";
    // The system's last character is made of a byte beyond the file's end, whatever lay in memory
    // there: only the count and the characters before it are the system's own answer.
    bool lastFromBeyondTheFile = false;
};

// One read of a profile file: the file's bytes, the call's arguments and what our reader gives.
struct ProfileRow {
    const char* name;
    std::optional<std::string> file;  // nullopt: there is no file
    std::string section;
    std::string key;
    std::string defaultText;
    std::uint32_t bufferSize;
    os::ProfileString expected;
    std::string codePage = "UTF-8";                   // the ANSI code page ours reads the file in
    std::optional<SystemRead> system = std::nullopt;  // only where the system's read differs on purpose
};

[[nodiscard]] std::vector<ProfileRow> profileRows();

void PrintTo(const ProfileRow& row, std::ostream* out);

}  // namespace cab::testing
