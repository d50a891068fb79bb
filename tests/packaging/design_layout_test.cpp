// The page as the framework builds it from its design data: the children in their order, places
// and stored state as they received them, the wiring of their events, and when it is all done.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/cabinet.h"
#include "control/child_members.h"
#include "packaging/design_layout.h"
#include "packaging/page_factory.h"
#include "platform/controls/alarm_info_stream.h"
#include "platform/controls/caption_stream.h"
#include "platform/framework/timer.h"
#include "services/module_state.h"
#include "tests/packaging/support/child_spy.h"
#include "tests/support/station.h"

namespace cab {
namespace {

using test::ChildSpy;

// Puts name, value and type into one text, such as "Interval=1000:VT_I4", so that a setting with
// the right value but the wrong type still fails the comparison.
std::string describe(const fw::StoredSetting& s) {
    return s.name + "=" + s.value.describe() + ":" + varTypeName(s.value.type());
}

std::vector<std::string> describe(const std::vector<fw::StoredSetting>& settings) {
    std::vector<std::string> out;
    for (const auto& s : settings) out.push_back(describe(s));
    return out;
}

// Builds the real page with spies round its children. Module state is shared by the whole process,
// so it is reset on both sides of each test, and no test depends on which ran before it.
class PageBuild : public ::testing::Test {
  protected:
    void SetUp() override {
        MGlobal::resetModuleState();
        station.defineLineVariables();
    }
    void TearDown() override {
        // The page goes first, while the module state it worked with is still there. Left to the
        // fixture's destructor, it would be released only after the reset.
        page = nullptr;
        MGlobal::resetModuleState();
    }
    // Creates the page, then forgets the calls and writes that start-up made, so a test counts
    // only what it causes itself. A test that looks at start-up must call createPage directly.
    void build() {
        ASSERT_EQ(packaging::createPage(page), hr::Ok);
        Probe::instance().clearRecords();
        station.runtime.clearWrites();
    }

    // Raises a child's event on the sink the page connected, as the child raises it.
    void raise(ChildSpy& child, DispId id, std::vector<Variant> natural) {
        ASSERT_TRUE(child.sink) << child.sitedName;
        // Automation passes arguments last first. Highalarm's (alarm, machine) therefore travels
        // as (machine, alarm), and tests can write them in their natural order.
        std::vector<Variant> wire(natural.rbegin(), natural.rend());
        EXPECT_EQ(child.sink->invoke(id, InvokeKind::Method, wire, nullptr, nullptr), hr::Ok);
    }

    test::Station station;
    // Its constructor swaps the child factories, so it has to exist before createPage runs. Being
    // declared before page, it is also destroyed after it.
    test::ChildSpies spies;
    Ref<Cabinet> page;
};

TEST_F(PageBuild, TheChildrenComeInTheirOrderWithTheirPlacesAndSettings) {
    build();
    std::vector<std::string> order;
    // The spies are listed in the order in which their factories ran, which is the order in which
    // the page created its children.
    for (const auto& spy : spies.created) order.push_back(spy->sitedName);
    EXPECT_EQ(order, (std::vector<std::string>{"Fußzeile", "Header", "Timer", "Überschrift", "VWAlarmInfo"}));

    struct Expected {
        const char* name;
        const char* progId;
        fw::Rect rect;
        std::vector<std::string> settings;
        std::size_t streamBytes;
    };
    const Expected expected[] = {
        {"Fußzeile",
         "TarvoFußzeile.Fußzeile",
         {0, 13740, 19200, 1620},
         {"_extentx=33867:VT_I4", "_extenty=2858:VT_I4"},
         0},
        {"Header",
         "TarvoHeader.Header",
         {0, 0, 19200, 1560},
         {"_extentx=33867:VT_I4", "_extenty=2752:VT_I4"},
         0},
        {"Timer", "VB.Timer", {705, 13335, 0, 0}, {"Interval=1000:VT_I4", "Enabled=false:VT_BOOL"}, 0},
        {"Überschrift", "VWSLanguageLib.VWSIndex", {0, 1560, 16500, 680}, {}, 254},
        {"VWAlarmInfo", "VW4AlarmInfoLib.VWAlarmInfo", {135, 13305, 0, 0}, {}, 22},
    };
    // This must stop the test on a mismatch, because the loop indexes the page's children by the
    // positions of the expected table.
    ASSERT_EQ(page->children().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        const ChildSpy& spy = spies[e.name];
        const fw::Child& child = page->children()[i];
        EXPECT_EQ(child.name, e.name);
        EXPECT_EQ(child.progId, e.progId) << e.name;
        EXPECT_TRUE(spy.sited) << e.name;
        EXPECT_EQ(spy.rect.left, e.rect.left) << e.name;
        EXPECT_EQ(spy.rect.top, e.rect.top) << e.name;
        EXPECT_EQ(spy.rect.width, e.rect.width) << e.name;
        EXPECT_EQ(spy.rect.height, e.rect.height) << e.name;
        EXPECT_EQ(describe(spy.settings), e.settings) << e.name;
        // Zero bytes in the table means that no stream was loaded at all. The flag tells that
        // apart from a stream that was loaded but empty.
        EXPECT_EQ(spy.streamed, e.streamBytes > 0) << e.name;
        EXPECT_EQ(spy.stream.size(), e.streamBytes) << e.name;
    }
}

TEST_F(PageBuild, TheCaptionsStreamHoldsItsFontAndTextKey) {
    build();
    std::string error;
    // The bytes are the copy the spy took when the page loaded the stream, so this reads what the
    // page sent and not what the control made of it.
    const auto caption = ctl::readCaptionStream(spies["Überschrift"].stream, error);
    ASSERT_TRUE(caption) << error;
    EXPECT_EQ(caption->fontName, "Lucida Sans Unicode");
    EXPECT_DOUBLE_EQ(caption->fontSize, 26.25);
    EXPECT_TRUE(caption->bold);
    EXPECT_EQ(caption->fontWeight, 700);
    EXPECT_EQ(caption->fontCharset, 0);
    EXPECT_EQ(caption->textKey, "@Orm_Cabinet.0");
    EXPECT_EQ(caption->alignment, 0);
    const auto alarms = ctl::readAlarmInfoStream(spies["VWAlarmInfo"].stream, error);
    ASSERT_TRUE(alarms) << error;
    EXPECT_EQ(*alarms, (ctl::AlarmInfoState{3, 0xFFFFFF, 0, 285, true, false}));
}

TEST_F(PageBuild, TheTimerWaitsDisabledForTheFirstShow) {
    build();
    // The spy only records and forwards, so the timer's state is read from the real control inside
    // it.
    auto& timer = *static_cast<fw::Timer*>(spies["Timer"].child());
    EXPECT_FALSE(timer.enabled());
    EXPECT_EQ(timer.interval(), 1000);
}

// The page's state that any handler may change.
struct PageState {
    std::int16_t hilfeFehler, hilfeMaschine, testSchritt;
    VariantBool testModus;
    std::uint8_t symbolGesetzt;
    friend bool operator==(const PageState&, const PageState&) = default;
};
// The values are matched to the fields by position. The first three have the same type, so
// swapping two of them would still compile; keep the order of PageState.
PageState stateOf(const Cabinet& p) {
    return {p.HilfeFehler, p.HilfeMaschine, p.TestSchritt, p.TestModus, p.SymbolGesetzt};
}

// Goes through the wired events one after another on a single page. Records are cleared before
// each block that counts calls, so that earlier handlers don't add to its numbers.
TEST_F(PageBuild, EachWiredEventReachesItsHandler) {
    build();
    const auto calls = [&](const char* component, const char* member) {
        return station.calls(component, member).size();
    };

    std::int16_t key = 1;
    // The key number travels by reference, as the event declares it. The exact counts below, two
    // writes and one opened screen, would double if the handler were connected twice.
    raise(spies["Fußzeile"], page::fusszeile::TasteClick, {Variant::refI2(&key)});
    EXPECT_EQ(calls("VariableAccess", "SetValue"), 2u);
    EXPECT_EQ(calls("RuntimeService", "OpenScreen"), 1u);

    Probe::instance().clearRecords();
    raise(spies["Header"], page::header::EreignisVorhanden, {});
    // Keys 1 and 2 first; the poll that follows may switch others.
    const auto enabled = station.calls("Fußzeile", "TasteEnabled");
    // Stops here if there are fewer than two calls, since both are indexed next. More than two are
    // allowed because of the poll.
    ASSERT_GE(enabled.size(), 2u);
    EXPECT_EQ(enabled[0].toString(), "Fußzeile.TasteEnabled(put) 1:VT_UI1, true:VT_BOOL");
    EXPECT_EQ(enabled[1].toString(), "Fußzeile.TasteEnabled(put) 2:VT_UI1, true:VT_BOOL");
    EXPECT_GT(calls("RuntimeService", "QueryState"), 0u);

    Probe::instance().clearRecords();
    raise(spies["Header"], page::header::EreignisNichtVorhanden, {});
    const auto disabled = station.calls("Fußzeile", "TasteEnabled");
    ASSERT_GE(disabled.size(), 2u);
    EXPECT_EQ(disabled[0].toString(), "Fußzeile.TasteEnabled(put) 1:VT_UI1, false:VT_BOOL");
    EXPECT_EQ(disabled[1].toString(), "Fußzeile.TasteEnabled(put) 2:VT_UI1, false:VT_BOOL");

    std::int16_t alarm = 1234, machine = 3;
    raise(spies["Header"], page::header::Highalarm, {Variant::refI2(&alarm), Variant::refI2(&machine)});
    EXPECT_EQ(page->HilfeFehler, 1234);
    EXPECT_EQ(page->HilfeMaschine, 3);

    std::int32_t window = 0;
    std::string name;
    // Both arguments are outputs: the handler writes through the references into window and name,
    // which start out as 0 and empty so that the comparison below means something.
    raise(spies["VWAlarmInfo"], page::alarminfo::GetParentInfo,
          {Variant::refI4(&window), Variant::refText(&name)});
    std::int32_t hwnd = 0;
    ASSERT_EQ(page->getHWnd(hwnd), hr::Ok);
    EXPECT_EQ(window, hwnd);
    EXPECT_EQ(name, page->OcxName);

    Ref<Dispatch> symbol;
    raise(spies["VWAlarmInfo"], page::alarminfo::GetAlarmSymbol,
          {Variant::text("AlarmH.bmp"), Variant::refDispatch(&symbol)});
    // Only the page's flag is checked, not the picture that may have come back through symbol.
    EXPECT_EQ(page->SymbolGesetzt, 1);

    // Set by hand, so that the change to VariantFalse can only come from the event.
    page->TestModus = VariantTrue;
    Probe::instance().clearRecords();
    raise(spies["VWAlarmInfo"], page::alarminfo::EndOfTestMode, {});
    EXPECT_EQ(page->TestModus, VariantFalse);
    EXPECT_EQ(calls("Header", "TestAnzeige"), 1u);

    Probe::instance().clearRecords();
    // Raised directly on the sink. The timer itself is still disabled and no time passes on the
    // loop, so the queries come from the handler alone.
    raise(spies["Timer"], page::timer::TimerEvent, {});
    EXPECT_GT(calls("RuntimeService", "QueryState"), 0u);
}

TEST_F(PageBuild, NoOtherEventDoesAnything) {
    build();
    const std::map<std::string, std::set<DispId>> wired = {
        {"Fußzeile", {page::fusszeile::TasteClick}},
        {"Header",
         {page::header::EreignisVorhanden, page::header::EreignisNichtVorhanden, page::header::Highalarm}},
        {"VWAlarmInfo",
         {page::alarminfo::GetParentInfo, page::alarminfo::GetAlarmSymbol, page::alarminfo::EndOfTestMode}},
        {"Timer", {page::timer::TimerEvent}},
    };
    const PageState before = stateOf(*page);
    for (const auto& spy : spies.created) {
        // The caption has no sink, and raise() would fail on it.
        if (spy->sitedName == "Überschrift") {
            EXPECT_FALSE(spy->sink);  // the page handles none of the caption's events
            continue;
        }
        // Tries the 29 ids from -4 to 24 on each connected child and leaves out its wired ones. An
        // event that gets wired later must be added to the map above, or it shows up here as an
        // unexpected reaction.
        for (DispId id = -4; id <= 24; ++id) {
            if (wired.at(spy->sitedName).contains(id)) continue;
            std::int16_t a = 1, b = 2;
            std::string text = "AlarmH.bmp";
            // Passed by reference, so that a handler that answers through its arguments is caught
            // even if it makes no call and changes no page state.
            raise(*spy, id, {Variant::refI2(&a), Variant::refI2(&b), Variant::refText(&text)});
            EXPECT_EQ(a, 1);
            EXPECT_EQ(b, 2);
            EXPECT_EQ(text, "AlarmH.bmp");
        }
        // Ids of the children's members are no events either.
        raise(*spy, page::fusszeile::TasteTextNr, {Variant::i2(1)});
    }
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(Probe::instance().records().empty()) << Probe::instance().records().front().toString();
    EXPECT_TRUE(station.reports().empty());
    EXPECT_EQ(stateOf(*page), before);
}

TEST_F(PageBuild, EverythingIsConnectedBeforeStartUpRuns) {
    // At the first call start-up makes, every child is sited and every sink is connected.
    bool checked = false;
    // The moment to look at lies inside createPage, so the check runs from the probe while
    // start-up is under way. The listener holds references to locals of this test and must be
    // taken off before they end.
    Probe::instance().setListener([&](const TraceRecord& record) {
        const auto* r = std::get_if<CallRecord>(&record);
        if (checked || !r || r->component != "VariableAccess") return;
        // Set before the checks, so only the first VariableAccess call is examined. A failing
        // ASSERT leaves just the lambda, not the test.
        checked = true;
        ASSERT_EQ(spies.created.size(), 5u);
        for (const auto& spy : spies.created) {
            EXPECT_TRUE(spy->sited) << spy->sitedName;
            EXPECT_EQ(bool(spy->sink), spy->sitedName != "Überschrift") << spy->sitedName;
        }
    });
    // Not build(), which would clear the start-up records that are read further down.
    ASSERT_EQ(packaging::createPage(page), hr::Ok);
    Probe::instance().setListener(nullptr);
    // Without this the test would pass unnoticed if start-up made no VariableAccess call and the
    // listener checked nothing.
    EXPECT_TRUE(checked);
    // Start-up's calls on the footer reached the footer.
    const auto textNumbers = station.calls("Fußzeile", "TasteTextNr");
    ASSERT_EQ(textNumbers.size(), 2u);
    EXPECT_EQ(textNumbers[0].args[1].value, "10000");
    EXPECT_EQ(station.runtime.value("Ch-1.intern<.ocxname>"), Variant::text(page->OcxName));
}

TEST_F(PageBuild, APageThatIsNeverShownNeverPolls) {
    build();
    // Ten timer intervals of 1000 go by without a single query, because the timer stays disabled
    // until the page is shown.
    station.loop.advance(10000);
    EXPECT_TRUE(station.calls("RuntimeService", "QueryState").empty());
    EXPECT_TRUE(station.calls("Fußzeile", "TasteFarbe").empty());
    // Shown, it polls at once and then every second.
    ASSERT_EQ(page->show(), hr::Ok);
    const std::size_t atShow = station.calls("RuntimeService", "QueryState").size();
    EXPECT_GT(atShow, 0u);
    station.loop.advance(2000);
    // atShow is the number of queries in one poll. The poll at show and those after 1000 and 2000
    // make three, so the total is three times that number.
    EXPECT_EQ(station.calls("RuntimeService", "QueryState").size(), 3 * atShow);
}

}  // namespace
}  // namespace cab
