/*
 * Raises the header child's events and checks the page's answer: the presence events switch footer
 * keys 1 and 2 and run a status poll, while the high alarm just stores its two arguments. The page
 * is created but not shown, so its timer is off and the polls counted here come from the events.
 * Records are not cleared between presence events, so the query counts add up.
 */
#include "tests/control/page_fixture.h"

namespace cab::test {
namespace {

class HeaderEventsTest : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        createPage();
    }
};

TEST_F(HeaderEventsTest, PresenceSwitchesKeysOneAndTwoThenPolls) {
    header().raiseEventsPresent();
    EXPECT_TRUE(footer().key(1).enabled);
    EXPECT_TRUE(footer().key(2).enabled);
    // The poll writes TasteEnabled too, so the list holds more than the handler's two puts, which
    // come first.
    const auto puts = station.calls("Fußzeile", "TasteEnabled");
    ASSERT_GE(puts.size(), 2u);
    EXPECT_EQ(puts[0].args[0].type, vt::UI1);
    EXPECT_EQ(puts[0].args[1].type, vt::Bool);
    // No machine key is active, so one poll makes six queries and the running totals are 6, 12 and
    // 18.
    EXPECT_EQ(station.calls("RuntimeService", "QueryState").size(), 6u) << "one poll";

    header().raiseEventsPresent();
    EXPECT_EQ(station.calls("RuntimeService", "QueryState").size(), 12u) << "twice in a row polls twice";

    header().raiseEventsGone();
    EXPECT_FALSE(footer().key(1).enabled);
    EXPECT_FALSE(footer().key(2).enabled);
    EXPECT_EQ(station.calls("RuntimeService", "QueryState").size(), 18u);
}

TEST_F(HeaderEventsTest, HighAlarmStoresBothArgumentsAndDoesNothingElse) {
    for (auto [alarm, machine] : {std::pair<std::int16_t, std::int16_t>{0, 0}, {-7, -32768}, {32767, 5}}) {
        Probe::instance().clearRecords();
        header().raiseHighAlarm(alarm, machine);
        EXPECT_EQ(page->HilfeFehler, alarm);
        EXPECT_EQ(page->HilfeMaschine, machine);
        EXPECT_TRUE(Probe::instance().records().empty());
    }
    header().raiseEventsGone();
    EXPECT_EQ(page->HilfeFehler, 32767) << "the presence events leave the alarm alone";
}

TEST_F(HeaderEventsTest, AFailureOnKeyOneStillSwitchesKeyTwoAndPolls) {
    station.fail("Fußzeile.TasteEnabled", 9, 1);
    header().raiseEventsPresent();
    EXPECT_FALSE(footer().key(1).enabled);
    EXPECT_TRUE(footer().key(2).enabled);
    EXPECT_EQ(station.calls("RuntimeService", "QueryState").size(), 6u);
    EXPECT_EQ(reported(), (std::vector<std::pair<std::string, double>>{{"Header_EreignisVorhanden", 9}}));
}

TEST_F(HeaderEventsTest, AFailedReportInsideThePollIsAFailedStatementOfTheHeaderHandler) {
    // An error raised while the poll is reporting leaves the poll and surfaces in its caller, so 5
    // does not reach the log and 70 is reported under the header's handler.
    station.fail("RuntimeService.QueryState", 5, 1);  // the poll's first call fails ...
    station.fail("ErrorLog.ErrMessage", 70, 1);       // ... and so does its report
    header().raiseEventsPresent();
    ASSERT_EQ(station.reports().size(), 1u);
    EXPECT_EQ(station.reports()[0].procedure, "Header_EreignisVorhanden");
    EXPECT_EQ(station.reports()[0].number, 70.0);
    EXPECT_EQ(station.calls("RuntimeService", "QueryState").size(), 1u)
        << "the poll ended at its failed report";
}

}  // namespace
}  // namespace cab::test
