/*
 * Checks the footer keys: 1 hands the highest alarm to help, 2 names the page during the alarm
 * test, 3 starts, steps and ends that test, and the other keys tried do nothing. Tests press keys
 * through the footer and compare the runtime's writes and screen requests, the calls on the alarm
 * control and the page's test fields. Key 3 depends on the state left by earlier presses, so their
 * order matters.
 */
#include "tests/control/page_fixture.h"

namespace cab::test {
namespace {

class FooterKeysTest : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        createPage();
        // Enough alarms that the strip itself never ends a test here.
        alarmInfo().setAlarms(std::vector<ctl::AlarmLine>(8, ctl::AlarmLine{"Fault", "", {}}));
    }
    void press(std::int16_t key) { footer().raiseClick(key); }
    // Gives each call as its member name, plus "=" and the last argument if it has any, which is
    // the form the expected lists below use.
    std::vector<std::string> alarmInfoCalls() {
        std::vector<std::string> out;
        for (const auto& c : station.calls("VWAlarmInfo"))
            out.push_back(c.member + (c.args.empty() ? "" : "=" + c.args.back().value));
        return out;
    }
};

TEST_F(FooterKeysTest, KeyOneHandsTheHighestAlarmToHelp) {
    press(1);
    header().raiseHighAlarm(4711, 3);
    press(1);
    const auto& w = station.runtime.writes();
    // Each press writes two values, the alarm number and then the machine, so entries 0 and 1
    // belong to the first press and 2 and 3 to the second.
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].name, "Ch-1.intern<.hilfe_fehler>");
    EXPECT_EQ(w[0].value, Variant::i2(0)) << "0 and 0 before the header reported anything";
    EXPECT_EQ(w[0].passedType, vt::I2 | vt::ByRef);
    EXPECT_EQ(w[2].value, Variant::i2(4711));
    EXPECT_EQ(w[3].name, "Ch-1.intern<.aktuelle_maschine>");
    EXPECT_EQ(w[3].value, Variant::i2(3));
    EXPECT_EQ(w[3].passedType, vt::I2 | vt::ByRef);
    EXPECT_EQ(station.runtime.screenRequests(), (std::vector<std::int16_t>{1101, 1101}));
}

TEST_F(FooterKeysTest, KeyTwoNamesThePageOnlyDuringTheTest) {
    press(2);
    press(3);  // the test starts
    press(2);
    const auto& w = station.runtime.writes();
    // Key 3 writes nothing, so the two writes come from the two presses of key 2: an empty text by
    // value, then the page's name by reference.
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].passedType, vt::Bstr);
    EXPECT_EQ(w[0].value, Variant::text(""));
    EXPECT_EQ(w[1].passedType, vt::Bstr | vt::ByRef);
    EXPECT_EQ(w[1].value, Variant::text(page->OcxName));
    EXPECT_EQ(station.runtime.screenRequests(), (std::vector<std::int16_t>{1102, 1102}));
}

TEST_F(FooterKeysTest, TheAlarmTestStepsUpToTheCountThenEnds) {
    struct Row {
        std::int16_t count;
        int presses;
        std::vector<std::string> calls;
    } rows[] = {
        {0, 2, {"TestMode=true", "TestMode=false"}},
        {1, 2, {"TestMode=true", "TestMode=false"}},
        {3, 4, {"TestMode=true", "NextTestStep", "NextTestStep", "TestMode=false"}},
    };
    for (const Row& row : rows) {
        Probe::instance().clearRecords();
        page->TestAnzahl = row.count;
        for (int i = 0; i < row.presses; ++i) press(3);
        EXPECT_EQ(alarmInfoCalls(), row.calls) << row.count;
        EXPECT_EQ(page->TestModus, VariantFalse);
        EXPECT_EQ(page->TestSchritt, std::max<std::int16_t>(row.count, 1))
            << "the last step stays until the next start";
        EXPECT_FALSE(header().testIndication());
    }
}

TEST_F(FooterKeysTest, EachPressComparesWithTheCountOfThatMoment) {
    page->TestAnzahl = 1;
    press(3);
    // With the count still 1 the next press would end the test; raised to 5, it moves on to step 2
    // instead.
    page->TestAnzahl = 5;  // the poll found more alarms
    press(3);
    EXPECT_EQ(page->TestSchritt, 2);
    EXPECT_EQ(page->TestModus, VariantTrue);
    EXPECT_TRUE(header().testIndication());
}

TEST_F(FooterKeysTest, AFailingStepDoesNotStopTheOthers) {
    station.fail("Header.TestAnzeige", -2147418113, 1);
    press(3);
    EXPECT_EQ(page->TestModus, VariantTrue);
    EXPECT_EQ(page->TestSchritt, 1);
    EXPECT_TRUE(alarmInfo().testMode());
    // Only the write of the alarm number fails: the machine is still written, which makes the
    // single recorded write, and the help screen still opens.
    station.fail("VariableAccess.SetValue", 5, 1, "Ch-1.intern<.hilfe_fehler>");
    press(1);
    EXPECT_EQ(station.runtime.writes().size(), 1u);
    EXPECT_EQ(station.runtime.screenRequests(), (std::vector<std::int16_t>{1101}));
    // Both failures arrive in order under the handler's name, with their numbers unchanged.
    EXPECT_EQ(reported(), (std::vector<std::pair<std::string, double>>{{"Fußzeile_TasteClick", -2147418113},
                                                                       {"Fußzeile_TasteClick", 5}}));
}

TEST_F(FooterKeysTest, OtherKeysDoNothing) {
    // Covers the values on both sides of 1 to 3, down to the lowest 16-bit number.
    for (std::int16_t key : {0, 4, 5, 6, 10, 11, 12, -1, -32768}) press(key);
    EXPECT_TRUE(station.runtime.writes().empty());
    EXPECT_TRUE(station.runtime.screenRequests().empty());
    EXPECT_TRUE(Probe::instance().records().empty());
    EXPECT_TRUE(reported().empty());
}

}  // namespace
}  // namespace cab::test
