// Our profile reader against the system's GetPrivateProfileStringA on the same files: our portable
// parser, compiled for Windows and reading in the system's ANSI code page, gives what the system
// gives, except in the rows that name the system's other result and why.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/os/profile_cache.h"
#include "platform/os/profile_reader.h"
#include "platform/text/blanks.h"
#include "platform/text/utf8.h"
#include "tests/platform/support/profile_rows.h"
#include "tests/platform/support/temp_folder.h"

namespace cab::os {
namespace {

using testing::ProfileRow;

ProfileString cutToBuffer(std::string_view text, std::uint32_t bufferSize) {
    if (bufferSize == 0) return {std::string(), 0};
    const std::string_view kept = firstCharacters(text, bufferSize - 1);
    return {std::string(kept), static_cast<std::uint32_t>(countCharacters(kept))};
}

// Our reader's read on top of the portable parser, as our Linux platform does it, in `codePage`.
ProfileString oursRead(const ProfileRow& row, const std::string& path, const std::string& codePage) {
    ProfileCache files(0, codePage);
    if (const auto profile = files.load(path)) {
        if (const auto value = profile->find(row.section, row.key))
            return cutToBuffer(*value, row.bufferSize);
    }
    return cutToBuffer(toValidUtf8(trimmedEnd(row.defaultText, " ")), row.bufferSize);
}

bool isAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 0x7F) return false;
    return true;
}

// Where our table's result holds in the system's code page too: the row reads in it, or nothing in
// it depends on the code page.
bool readsAsInTheTable(const ProfileRow& row) {
    if (row.codePage == "WINDOWS-1252") return true;
    const std::string file = row.file.value_or("");
    const bool marked = file.rfind("\xEF\xBB\xBF", 0) == 0 || file.rfind("\xFF\xFE", 0) == 0 ||
                        file.rfind("\xFE\xFF", 0) == 0;
    return (marked || isAscii(file)) && isAscii(row.section) && isAscii(row.key) && isAscii(row.defaultText);
}

class SystemProfile : public ::testing::TestWithParam<ProfileRow> {
  protected:
    test::TempFolder folder;
};

TEST_P(SystemProfile, ReadsAsOurReaderOrAsTheRowSays) {
    const ProfileRow& row = GetParam();
    ASSERT_EQ(GetACP(), 1252u) << "the test prefix's ANSI code page";
    const std::string path = row.file ? folder.write(std::string(row.name) + ".ini", *row.file)
                                      : (folder.path() / "absent.ini").string();

    const ProfileString system =
        getPrivateProfileString(row.section, row.key, row.defaultText, row.bufferSize, path);
    const ProfileString ours = oursRead(row, path, ansiCodePage());
    if (readsAsInTheTable(row)) EXPECT_EQ(ours, row.expected) << "our parser built for Windows";
    SCOPED_TRACE("the system gives \"" + system.text + "\" (" + std::to_string(system.count) + "), ours \"" +
                 ours.text + "\" (" + std::to_string(ours.count) + ")");
    if (row.system) {
        SCOPED_TRACE(row.system->why);
        if (row.system->lastFromBeyondTheFile) {
            const std::string& text = row.system->result.text;
            EXPECT_EQ(system.count, row.system->result.count);
            EXPECT_EQ(system.text.substr(0, text.size() - 1), text.substr(0, text.size() - 1));
        } else {
            EXPECT_EQ(system, row.system->result);
        }
        EXPECT_NE(system, ours) << "a named difference that is none";
    } else {
        EXPECT_EQ(system, ours);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SystemProfile, ::testing::ValuesIn(testing::profileRows()),
                         [](const ::testing::TestParamInfo<ProfileRow>& info) { return info.param.name; });

}  // namespace
}  // namespace cab::os
