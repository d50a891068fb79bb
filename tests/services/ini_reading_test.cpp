/*
 * Checks what LoadIniString does when an entry is missing and the caller asks to be told: it shows
 * a message box and returns an empty text. The Station collects the boxes and can make showing one
 * fail, which must end as a report and not as an exception.
 */
#include "services/ini_reading.h"

#include <gtest/gtest.h>

#include "services/module_state.h"
#include "tests/support/project_folder.h"
#include "tests/support/station.h"

namespace cab {
namespace {

class IniReadingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MGlobal::resetModuleState();
        // Only F1 exists, so reading F2 takes the path for a missing entry.
        project.write("page.ini", "[Footer]\nF1=help.gif\n");
        file = (project.path() / "page.ini").string();
    }
    void TearDown() override { MGlobal::resetModuleState(); }

    test::Station station;
    test::ProjectFolder project;
    std::string file;
};

TEST_F(IniReadingTest, AMissingEntryAskedToBeReportedShowsItsBox) {
    EXPECT_EQ(MService::LoadIniString("Footer", "F2", file, VariantFalse, VariantTrue), "");
    ASSERT_EQ(station.messageBoxes.size(), 1u);
    EXPECT_EQ(station.messageBoxes[0], "File '" + file + "' or Section [Footer] or Entry 'F2' not found");
    // A missing entry is answered by the box alone and does not count as a failure.
    EXPECT_TRUE(station.reports().empty());
}

TEST_F(IniReadingTest, ABoxThatCannotBeShownIsAReportedFailureAndTheReadGoesOn) {
    station.fail("MessageBox.Show", 7);
    EXPECT_EQ(MService::LoadIniString("Footer", "F2", file, VariantFalse, VariantTrue), "");
    EXPECT_TRUE(station.messageBoxes.empty());
    ASSERT_EQ(station.reports().size(), 1u);
    EXPECT_EQ(station.reports()[0].procedure, "LoadIniString");
    EXPECT_EQ(station.reports()[0].number, 7.0);
    // A read that finds its entry needs no box and still works after the failure.
    EXPECT_EQ(MService::LoadIniString("Footer", "F1", file, VariantFalse, VariantTrue), "help.gif");
}

}  // namespace
}  // namespace cab
