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
    std::string codePage = "UTF-8";    // the ANSI code page ours reads the file in
    std::optional<SystemRead> system;  // only where the system's read differs on purpose
};

[[nodiscard]] std::vector<ProfileRow> profileRows();

void PrintTo(const ProfileRow& row, std::ostream* out);

}  // namespace cab::testing
