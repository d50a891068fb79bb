/*
 * Checks how the page answers the events of its alarm control: symbol requests, the question for
 * the parent window and the end of test mode. The tests raise an event through alarmInfo() or call
 * the handler directly, then compare the page's fields, the recorded calls and the reported
 * failures.
 */
#include "tests/control/page_fixture.h"
#include "tests/support/project_folder.h"

namespace cab::test {
namespace {

class AlarmInfoEventsTest : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        station.runtime.setProjectFolder(project.path());
        createPage();
        // The only picture written to the project folder, so the load of Missing.bmp below has to
        // fail.
        project.write("Symbols/AlarmH.bmp", tinyBitmap());
    }
    ProjectFolder project;
};

TEST_F(AlarmInfoEventsTest, HSymbolsAreTheFirstOfTheLastFiveCharacters) {
    // "Hxyz1" is exactly five characters and starts with H, while the last five of "Hxyz12" are
    // "xyz12". "Äxyz1" has six bytes but five characters, so its first is Ä. Shorter names count
    // as a whole.
    struct Row {
        const char* name;
        std::uint8_t set;
    } rows[] = {{"AlarmH.bmp", 1}, {"alarmh.gif", 1}, {"H", 1},     {"h", 1},    {"HAlarm.bmp", 0},
                {"", 0},           {"Hxyz12", 0},     {"Hxyz1", 1}, {"Äxyz1", 0}};
    for (const Row& row : rows) {
        // Cleared by hand for each row, as the handler never clears it and an earlier 1 would show
        // through.
        page->SymbolGesetzt = 0;
        (void)alarmInfo().raiseGetAlarmSymbol(row.name);
        EXPECT_EQ(page->SymbolGesetzt, row.set) << row.name;
    }
}

TEST_F(AlarmInfoEventsTest, EveryNameLoadsAPictureAndTheFlagOnlyGoesUp) {
    const auto first = alarmInfo().raiseGetAlarmSymbol("Symbols\\AlarmH.bmp");
    EXPECT_TRUE(first);
    EXPECT_EQ(page->SymbolGesetzt, 1);
    const auto second = alarmInfo().raiseGetAlarmSymbol("Symbols\\Missing.bmp");
    EXPECT_FALSE(second) << "a picture that does not load is none";
    EXPECT_EQ(page->SymbolGesetzt, 1) << "nothing clears the flag";
    EXPECT_EQ(station.messageBoxes.size(), 1u);
    EXPECT_EQ(station.calls("RuntimeService", "MapPath").size(), 3u)
        << "one map per load, one more for the box";
    EXPECT_TRUE(reported().empty());
}

TEST_F(AlarmInfoEventsTest, ParentInfoIsThePagesOwnWindowAndName) {
    alarmInfo().raiseGetParentInfo();
    std::int32_t own = 0;
    ASSERT_TRUE(page->getHWnd(own).ok());
    EXPECT_EQ(alarmInfo().parentWindow(), own);
    EXPECT_EQ(alarmInfo().parentName(), page->OcxName);
    EXPECT_EQ(station.runtime.value("Ch-1.intern<.ocxname>"), Variant::text(page->OcxName));

    station.fail("UserControl.hWnd", 5);
    page->OcxName = "Other";
    // Both start values are markers: the window must survive the failed read, while the name, a
    // separate step, is still replaced.
    std::int32_t window = 4711;
    std::string name = "old";
    page->VWAlarmInfo_GetParentInfo(window, name);
    EXPECT_EQ(window, 4711) << "a failed handle leaves the caller's value";
    EXPECT_EQ(name, "Other");
}

TEST_F(AlarmInfoEventsTest, EndOfTestModeTurnsTheTestOffFromAnyState) {
    for (VariantBool before : {VariantTrue, VariantFalse}) {
        Probe::instance().clearRecords();
        page->TestModus = before;
        // A step other than 0 shows that ending the test leaves the step alone.
        page->TestSchritt = 3;
        alarmInfo().raiseEndOfTestMode();
        EXPECT_EQ(page->TestModus, VariantFalse);
        EXPECT_EQ(page->TestSchritt, 3);
        const auto header = station.calls("Header", "TestAnzeige");
        const auto info = station.calls("VWAlarmInfo", "TestMode");
        ASSERT_EQ(header.size(), 1u);
        ASSERT_EQ(info.size(), 1u);
        EXPECT_EQ(header[0].args[0].value, "false");
        EXPECT_EQ(header[0].args[0].type, vt::Bool);
        EXPECT_EQ(info[0].args[0].value, "false");
    }
    // A failing header call must not keep the page or the alarm control in test mode.
    station.fail("Header.TestAnzeige", 5, 1);
    page->TestModus = VariantTrue;
    alarmInfo().raiseEndOfTestMode();
    EXPECT_EQ(page->TestModus, VariantFalse);
    EXPECT_FALSE(alarmInfo().testMode());
}

}  // namespace
}  // namespace cab::test
