#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/vartype.h"

namespace cab::MService {

// The text of entry `key` of [`section`] in INI file `file` (at most 254 characters; empty when
// missing). `mapFile` (any non-zero value) passes the file name through the runtime's MapPath first;
// `reportMissing` (only -1) shows a message box when the entry is missing or empty.
std::string LoadIniString(std::string section, std::string key, std::string file, VariantBool mapFile,
                          VariantBool reportMissing);

// The entry read as a truth value: true when its text is TRUE in any letter case, false otherwise.
// With `reportMissing` -1 an entry that is neither TRUE nor FALSE is reported in a message box.
bool LoadIniBoolean(std::string section, std::string key, std::string file, VariantBool mapFile,
                    VariantBool reportMissing);

}  // namespace cab::MService
