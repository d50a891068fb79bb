/*
 * Runs the page's status poll and checks the footer it leaves behind. A test sets alarm counts per
 * group and kind in the station's runtime, calls the timer handler and looks at key colours,
 * switches and recorded calls. The poll takes the active machine keys first and adds their counts
 * to two sums, then adds groups 1102 and 1106; key 10 is coloured by comparing the line's own
 * counts with those sums. The sums start afresh in each poll, and after a failed statement the
 * next one runs on the values as they stand.
 */
#include "tests/control/page_fixture.h"

namespace cab::test {
namespace {

// The low byte is red and the high byte blue, as in OLE colours, so 0x00FFFF is red plus green,
// which is yellow.
constexpr std::int32_t Grey = 0xC0C0C0, Yellow = 0x00FFFF, Red = 0x0000FF;

class StatusPollTest : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        createPage();
    }

    void activate(std::initializer_list<int> keys) {
        for (int k : keys) footer().key(k).enabled = true;
    }
    // Group 1100 + k belongs to machine key k here, and group 0 to the whole line. The poll tests
    // the valid flag before it uses the counts.
    void counts(std::int16_t group, std::int16_t kind, std::int32_t first, std::int32_t second,
                bool valid = true) {
        station.runtime.setAlarmCounts(group, kind, {first, second, valid});
    }
    // The handler is called directly, so the timer need not run; clearing first limits the records
    // to this one poll.
    void poll() {
        Probe::instance().clearRecords();
        page->Timer_Timer();
    }
    std::size_t colourWrites(int key = 0) {
        std::size_t n = 0;
        for (const auto& c : station.calls("Fußzeile", "TasteFarbe"))
            if (key == 0 || c.args[0].value == std::to_string(key)) ++n;
        return n;
    }
};

TEST_F(StatusPollTest, MachineKeysFollowTheDecisionTable) {
    // A first count above zero gives red and outranks the second, which gives yellow; otherwise
    // the key is grey. So 2/5 is red, -1/1 yellow and -4/-2 grey. An inactive key or an invalid
    // answer leaves the colour alone.
    struct Row {
        bool active, valid;
        std::int32_t first, second, colour;  // 0: unchanged
    } rows[] = {
        {true, false, 3, 3, 0},     {true, true, 1, 0, Red},     {true, true, 2, 5, Red},
        {true, true, 0, 1, Yellow}, {true, true, -1, 1, Yellow}, {true, true, 0, 0, Grey},
        {true, true, -4, -2, Grey}, {false, true, 9, 9, 0},
    };
    for (const Row& row : rows) {
        for (int k : {4, 5, 7, 8, 9}) {
            footer().key(k) = ctl::FooterKey{row.active, 0x123456, "", 0};
            counts(static_cast<std::int16_t>(1100 + k), 0, row.first, row.second, row.valid);
        }
        poll();
        for (int k : {4, 5, 7, 8, 9})
            EXPECT_EQ(footer().key(k).color, row.colour ? row.colour : 0x123456)
                << "key " << k << " active " << row.active << " valid " << row.valid << " " << row.first
                << "/" << row.second;
    }
    EXPECT_TRUE(reported().empty());
}

TEST_F(StatusPollTest, InactiveKeysAreNeitherQueriedNorColoured) {
    activate({5});
    poll();
    std::vector<std::string> groups;
    for (const auto& c : station.calls("RuntimeService", "QueryState"))
        groups.push_back(c.args[0].value + "/" + c.args[1].value);
    EXPECT_EQ(groups, (std::vector<std::string>{"1105/0", "1102/0", "1106/0", "0/2", "0/1", "0/0", "0/0"}));
    const auto aktiv = station.calls("Fußzeile", "TasteAktiv");
    ASSERT_EQ(aktiv.size(), 5u);
    EXPECT_EQ(aktiv[0].args[0].type, vt::I2 | vt::ByRef) << "gets pass the key as an Integer";
}

TEST_F(StatusPollTest, KeyTenColoursWhatTheLineHasBeyondTheCountedGroups) {
    // A line count must exceed its sum to matter: 5 > 4 is red, while 4/0 is covered and gives
    // grey. The last row follows a yellow one, so an invalid answer sets key 10 to grey, unlike
    // the machine keys, which keep their colour.
    struct Row {
        std::int32_t lineFirst, lineSecond;
        bool valid;
        std::int32_t colour;
    } rows[] = {
        {4, 0, true, Grey}, {5, 0, true, Red}, {4, 4, true, Grey}, {4, 5, true, Yellow}, {9, 9, false, Grey}};
    activate({4});
    counts(1104, 0, 1, 1);
    counts(1102, 0, 2, 2);
    counts(1106, 0, 1, 1);  // sums: 4 and 4
    for (const Row& row : rows) {
        counts(0, 1, row.lineFirst, row.lineSecond, row.valid);
        poll();
        EXPECT_EQ(footer().key(10).color, row.colour)
            << row.lineFirst << "/" << row.lineSecond << " " << row.valid;
    }
}

TEST_F(StatusPollTest, WithNoMachineKeyActiveOnlyTheLineGroupsFeedTheSums) {
    counts(1104, 0, 50, 50);  // not active: not counted
    counts(1102, 0, 1, 0);
    counts(0, 1, 2, 0);
    poll();
    // The line's 2 exceeds the counted 1; had the 50 of group 1104 been added, the key would not
    // be red.
    EXPECT_EQ(footer().key(10).color, Red);
}

TEST_F(StatusPollTest, LineDisplayBitsAddToTheSumsAndLowerTheKeySixTest) {
    set("parameter<.bde_manueller_stillstand>", Variant::boolean(true));
    set("parameter<.liniendisplay>", Variant::boolean(true));
    // The page from SetUp has already read its parameters, so the two just set need a new one.
    createPage();
    // With bits 1 the first sum becomes 1, so the line's first count of 1 no longer exceeds it;
    // the second still exceeds 0, which makes key 10 yellow. The single standstill no longer
    // suffices for key 6 either. The value 3 also has the lowest bit set, yet both keys come out
    // as with 0.
    struct Row {
        std::int16_t bits;
        std::int32_t colour10;
        bool key6;
    } rows[] = {{0, Red, true}, {1, Yellow, false}, {2, Red, true},
                {3, Red, true}, {4, Red, true},     {5, Red, true}};
    counts(0, 1, 1, 1);  // one fault and one warning on the line
    counts(0, 2, 1, 0);  // one manual standstill
    for (const Row& row : rows) {
        set("Ch-1.int_linie<.li_a_bits>", Variant::i2(row.bits));
        poll();
        EXPECT_EQ(footer().key(10).color, row.colour10) << row.bits;
        EXPECT_EQ(footer().key(6).enabled, row.key6) << row.bits;
    }
}

TEST_F(StatusPollTest, KeyThreeAndTheTestCountAgainstTheSymbolSet) {
    // Key 3 goes on when first + second exceeds SymbolGesetzt, and TestAnzahl then holds the
    // total, otherwise 0. With symbol 1, a total of 1 gives off and 0, and a total of 2 gives on
    // and 2.
    struct Row {
        std::uint8_t symbol;
        std::int32_t first, second;
        bool on;
        std::int16_t count;
    } rows[] = {
        {0, 0, 0, false, 0}, {0, 1, 0, true, 1}, {1, 1, 0, false, 0}, {1, 1, 1, true, 2}, {0, 0, 3, true, 3}};
    for (const Row& row : rows) {
        page->SymbolGesetzt = row.symbol;
        counts(0, 0, row.first, row.second);
        poll();
        EXPECT_EQ(footer().key(3).enabled, row.on)
            << int(row.symbol) << " " << row.first << "+" << row.second;
        EXPECT_EQ(page->TestAnzahl, row.count);
    }
    page->TestAnzahl = 7;
    footer().key(3).enabled = true;
    station.runtime.clearAlarmCounts();
    poll();
    EXPECT_EQ(page->TestAnzahl, 7) << "not valid: untouched";
    EXPECT_TRUE(footer().key(3).enabled);
}

TEST_F(StatusPollTest, KeySixFollowsTheSwitchTable) {
    // Without bde the key goes off and keeps its colour. With it, a valid kind 2 count decides:
    // above 0 is on, and 0 is off even where group 1106 has 1/0. With kind 2 invalid, the key is
    // on where 1106 answers 0/1 and off where 1106 is invalid too. Under bde a valid 1106 sets the
    // colour even when the key is off.
    struct Row {
        bool bde, kind2Valid;
        std::int32_t kind2First;
        bool groupValid;
        std::int32_t first, second;
        bool on;
        std::int32_t colour;  // 0: unchanged
    } rows[] = {
        {false, true, 5, true, 0, 1, false, 0},     {true, true, 1, true, 0, 0, true, Grey},
        {true, false, 0, true, 0, 1, true, Yellow}, {true, true, 0, true, 1, 0, false, Red},
        {true, true, 2, true, 1, 0, true, Red},     {true, true, 0, false, 0, 1, false, 0},
        {true, false, 0, false, 0, 0, false, 0},
    };
    for (const Row& row : rows) {
        SetUp();
        set("parameter<.bde_manueller_stillstand>", Variant::boolean(row.bde));
        createPage();
        // Starting from the opposite switch means the poll has to write it for the row to pass.
        footer().key(6) = ctl::FooterKey{!row.on, 0x123456, "", 0};
        counts(0, 2, row.kind2First, 0, row.kind2Valid);
        counts(1106, 0, row.first, row.second, row.groupValid);
        poll();
        EXPECT_EQ(footer().key(6).enabled, row.on)
            << row.bde << row.kind2Valid << row.kind2First << row.groupValid << row.first << row.second;
        EXPECT_EQ(footer().key(6).color, row.colour ? row.colour : 0x123456);
        TearDown();
    }
}

TEST_F(StatusPollTest, ASteadyStateWritesNoColourAndTheSwitchesEveryRun) {
    activate({4, 5, 7, 8, 9});
    counts(1104, 0, 1, 0);
    counts(1105, 0, 0, 1);
    for (std::int16_t group : {1107, 1108, 1109}) counts(group, 0, 0, 0);
    counts(0, 1, 1, 1);
    counts(0, 0, 0, 0);
    poll();
    // Just keys 4 and 5 change: the others are grey already, and the line's 1/1 does not exceed
    // the sums of 1/1.
    EXPECT_EQ(colourWrites(), 2u);
    poll();
    EXPECT_EQ(colourWrites(), 0u);
    EXPECT_EQ(station.calls("Fußzeile", "TasteEnabled").size(), 3u) << "key 3 twice and key 6 once";
    EXPECT_EQ(station.calls("Fußzeile", "TasteFarbeAktuell").size(), 6u);
}

TEST_F(StatusPollTest, WritesPassTheKeyAsByteAndTheColourAsLong) {
    activate({4});
    counts(1104, 0, 1, 0);
    poll();
    const auto writes = station.calls("Fußzeile", "TasteFarbe");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].args[0].type, vt::UI1);
    EXPECT_EQ(writes[0].args[1].type, vt::I4);
    EXPECT_EQ(writes[0].args[1].value, std::to_string(Red));
    for (const auto& c : station.calls("Fußzeile", "TasteEnabled")) EXPECT_EQ(c.args[0].type, vt::UI1);
}

TEST_F(StatusPollTest, AFailedActiveTestCountsAsActive) {
    // Key 4 is tested first and is off; after the failed test the poll goes on into the part meant
    // for active keys.
    station.fail("Fußzeile.TasteAktiv", 438, 1);
    counts(1104, 0, 1, 0);
    poll();
    EXPECT_EQ(footer().key(4).color, Red);
    EXPECT_EQ(reported(), (std::vector<std::pair<std::string, double>>{{"Timer_Timer", 438}}));
}

TEST_F(StatusPollTest, AFailedQueryRunsItsDependantsOnTheCountsAsTheyStand) {
    activate({4, 5});
    counts(1104, 0, 1, 0);  // red, and counts (1, 0) stand
    counts(1105, 0, 0, 0);
    station.fail("RuntimeService.QueryState", -2147418113, 1, "1105");
    poll();
    EXPECT_EQ(footer().key(5).color, Red) << "handled as valid with the previous call's counts";
    EXPECT_EQ(reported().size(), 1u);
}

TEST_F(StatusPollTest, AFailedColourReadWritesTheColour) {
    activate({4});
    counts(1104, 0, 0, 0);
    // Key 4 is grey already, so without the failed read there would be no write.
    station.fail("Fußzeile.TasteFarbeAktuell", 5, 1);
    poll();
    EXPECT_EQ(colourWrites(4), 1u);
}

TEST_F(StatusPollTest, SumsThatLeaveSixteenBitsAreReportedAndKeepTheirValue) {
    activate({4, 5});
    counts(1104, 0, 30000, 0);
    counts(1105, 0, 30000, 0);  // the first sum would be 60000
    // 30000 + 30000 passes 32767, so the addition fails with error 6 and the sum keeps 30000. The
    // line's 30001 exceeds that by one, while it would not exceed 60000.
    counts(0, 1, 30001, 0);
    poll();
    EXPECT_EQ(reported(), (std::vector<std::pair<std::string, double>>{{"Timer_Timer", 6}}));
    EXPECT_EQ(footer().key(10).color, Red) << "the sum stayed at 30000";

    errlog::ErrorLogBook::instance().clear();
    counts(0, 0, 40000, 0);
    page->TestAnzahl = 2;
    poll();
    EXPECT_EQ(page->TestAnzahl, 2) << "more than 32767 steps overflow";
    EXPECT_TRUE(footer().key(3).enabled);
}

TEST_F(StatusPollTest, AWrongTypedLineValueIsReportedAndCountsNothing) {
    set("parameter<.liniendisplay>", Variant::boolean(true));
    station.runtime.define("Ch-1.int_linie<.li_a_bits>", Variant::text("eins"));
    createPage();
    counts(0, 1, 1, 0);
    poll();
    EXPECT_EQ(reported(), (std::vector<std::pair<std::string, double>>{{"Timer_Timer", 13}}));
    // The failed read leaves the first sum at 0, so the line's count of 1 exceeds it.
    EXPECT_EQ(footer().key(10).color, Red);
}

}  // namespace
}  // namespace cab::test
