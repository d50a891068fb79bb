// The profile backend on the system's GetPrivateProfileStringA: every text crosses in the ANSI code
// page (1252 on a western station), so a file written there reads as the right UTF-8, and names and
// paths are found by their letters outside ASCII.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/com/wide.h"
#include "platform/os/profile_reader.h"
#include "tests/platform/support/temp_folder.h"

namespace cab::os {
namespace {

class AnsiProfile : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(GetACP(), 1252u) << "the test prefix's ANSI code page"; }

    // A file of these bytes in a folder of that name; returns its path in UTF-8. Wide paths: a narrow
    // one would be read in the ANSI code page.
    std::string write(const std::string& folder, const std::string& bytes) {
        const std::filesystem::path dir = files.path() / std::filesystem::path(com::widen(folder));
        std::filesystem::create_directories(dir);
        const std::filesystem::path file = dir / L"Orm_Cabinet.ini";
        std::ofstream(file, std::ios::binary) << bytes;
        return com::narrow(file.wstring());
    }

    test::TempFolder files;
};

const std::string Text1252 =
    "[Machine1]\r\n"
    "Bezeichnung=Stra\xdf"
    "e \x80 5\r\n"
    "[Gr\xf6\xdf"
    "e]\r\n"
    "H\xf6he=\xabLinie\xbb\r\n";

TEST_F(AnsiProfile, ValuesInCodePage1252ReadAsUtf8) {
    const std::string path = write("Orm_Cabinet", Text1252);
    EXPECT_EQ(getPrivateProfileString("Machine1", "Bezeichnung", "", 255, path),
              (ProfileString{"Straße € 5", 10}));
}

TEST_F(AnsiProfile, FindsSectionsAndKeysByTheirLettersOutsideAscii) {
    const std::string path = write("Orm_Cabinet", Text1252);
    EXPECT_EQ(getPrivateProfileString("Größe", "Höhe", "", 255, path), (ProfileString{"«Linie»", 7}));
    EXPECT_EQ(getPrivateProfileString("GRÖSSE", "Höhe", "", 255, path), (ProfileString{"", 0}));
}

TEST_F(AnsiProfile, CutsAtTheBufferInCharacters) {
    const std::string path = write("Orm_Cabinet", "[Machine1]\r\nName=" + std::string(300, '\xdf') + "\r\n");
    std::string expected;
    for (int i = 0; i < 254; ++i) expected += "ß";
    EXPECT_EQ(getPrivateProfileString("Machine1", "Name", "", 255, path), (ProfileString{expected, 254}));
}

TEST_F(AnsiProfile, GivesTheDefaultWithoutItsTrailingBlanks) {
    const std::string path = write("Orm_Cabinet", Text1252);
    EXPECT_EQ(getPrivateProfileString("Machine1", "Fehlt", "Größe   ", 255, path),
              (ProfileString{"Größe", 5}));
    EXPECT_EQ(getPrivateProfileString("Machine1", "Fehlt", std::string(255, ' '), 255, path),
              (ProfileString{"", 0}));
}

// The path crosses in the ANSI code page too, as the page's call of the "A" function passes it: a
// folder named in its letters is found, one it cannot spell reads as a missing file.
TEST_F(AnsiProfile, OpensAPathTheCodePageSpellsAndMissesOneItCannot) {
    EXPECT_EQ(getPrivateProfileString("Machine1", "Bezeichnung", "", 255, write("Straße", Text1252)).count,
              10u);
    EXPECT_EQ(getPrivateProfileString("Machine1", "Bezeichnung", "", 255, write("Linie ✓", Text1252)),
              (ProfileString{"", 0}));
}

TEST_F(AnsiProfile, AMissingFileGivesTheDefault) {
    const std::string missing = com::narrow((files.path() / L"none.ini").wstring());
    EXPECT_EQ(getPrivateProfileString("Machine1", "Bezeichnung", " ", 255, missing), (ProfileString{"", 0}));
}

}  // namespace
}  // namespace cab::os
