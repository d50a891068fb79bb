/*
 * Checks what a page does while it is being created: it reads the line's parameters, writes its
 * own name, prepares footer keys 1 and 2, colours the background and lays out header and footer. A
 * statement that fails is reported and the next one runs, so counting reports shows which steps
 * failed. Tests that inspect start-up's own calls or writes use packaging::createPage, because the
 * fixture's createPage clears those records.
 */
#include <filesystem>

#include "tests/control/page_fixture.h"

namespace cab::test {
namespace {

using Reports = std::vector<std::pair<std::string, double>>;

class StartupTest : public PageTest {};

TEST_F(StartupTest, ReadsTheLineParametersAndPublishesItsOwnName) {
    set("parameter<.liniendisplay>", Variant::boolean(true));
    set("Ch-1.intern<.aktuelle_maschine>", Variant::i2(3));
    set("parameter<.bde_manueller_stillstand>", Variant::boolean(true));
    ASSERT_TRUE(packaging::createPage(page).ok());
    EXPECT_EQ(page->LinienDisplay, VariantTrue);
    EXPECT_EQ(page->AktuelleMaschine, 3);
    EXPECT_EQ(page->BdeManuellerStillstand, VariantTrue);
    EXPECT_EQ(page->Maschinenanzahl, 5);
    EXPECT_EQ(page->MaschinenBez(5), "Machine 5");
    EXPECT_EQ(page->HilfeFehler, 0);
    EXPECT_TRUE(reported().empty());

    const auto writes = station.runtime.writes();
    ASSERT_EQ(writes.size(), 1u) << "start-up writes its name and nothing else";
    EXPECT_EQ(writes[0].name, "Ch-1.intern<.ocxname>");
    EXPECT_EQ(writes[0].passedType, vt::Bstr | vt::ByRef);
    EXPECT_EQ(page->OcxName, "control_tests") << "the base name of the file the page's code was loaded from";
    EXPECT_EQ(writes[0].value, Variant::text(page->OcxName));
}

TEST_F(StartupTest, PreparesKeysOneAndTwoAndNoOtherKey) {
    createPage();
    // Keys 3 to 10 get their numbers later, when the page is shown.
    for (int k = 1; k <= 11; ++k) EXPECT_EQ(footer().key(k).textNumber, k <= 2 ? 10000 : 0) << k;
}

TEST_F(StartupTest, MachineDesignationsAreReadUpToTheMachineCount) {
    // With a count of 7, designations 6 and 7 are read but have no place in the array, which gives
    // error 9 twice. With 300 the count itself overflows with error 6 and stays 0, so no
    // designation is read.
    struct Row {
        Variant count;
        int reads;
        Reports reports;
    } rows[] = {
        {Variant::i2(0), 0, {}},
        {Variant::i2(5), 5, {}},
        {Variant::i2(7), 7, {{"UserControl_Initialize", 9}, {"UserControl_Initialize", 9}}},
        {Variant::i2(300), 0, {{"UserControl_Initialize", 6}}},
    };
    for (auto& row : rows) {
        SetUp();
        // These two must exist, or the row with 7 would fail at the read and not at the store.
        for (int i = 6; i <= 7; ++i)
            station.runtime.define("parameter<.maschinenbez_" + std::to_string(i) + ">", Variant::text("M"));
        set("parameter<.maschinenanzahl>", row.count);
        // The station lives through all rows, so the reports and calls of the row before have to
        // go.
        errlog::ErrorLogBook::instance().clear();
        Probe::instance().clearRecords();
        ASSERT_TRUE(packaging::createPage(page).ok());
        std::vector<std::string> names;
        // Recorded text values carry their quotes, hence the quote in the prefix.
        for (const auto& c : station.calls("VariableAccess", "GetValue"))
            if (c.args[0].value.starts_with("\"parameter<.maschinenbez_")) names.push_back(c.args[0].value);
        ASSERT_EQ(names.size(), static_cast<std::size_t>(row.reads)) << row.count.describe();
        for (int i = 0; i < row.reads; ++i)
            EXPECT_EQ(names[static_cast<std::size_t>(i)],
                      "\"parameter<.maschinenbez_" + std::to_string(i + 1) + ">\"");
        EXPECT_EQ(reported(), row.reports) << row.count.describe();
        const std::string expected5 = row.reads >= 5 ? "Machine 5" : "";
        EXPECT_EQ(page->MaschinenBez(5), expected5);
        TearDown();
    }
}

TEST_F(StartupTest, AWrongTypedVariableLeavesItsFieldAtZeroWithOneReport) {
    station.runtime.define("Ch-1.intern<.aktuelle_maschine>", Variant::text("drei"));
    // Neither the text nor the null converts to its field's type, so both reads report 13 and the
    // fields keep their initial zero.
    station.runtime.define("parameter<.liniendisplay>", Variant::null());
    createPage();
    EXPECT_EQ(page->AktuelleMaschine, 0);
    EXPECT_EQ(page->LinienDisplay, VariantFalse);
    EXPECT_EQ(reported(), (Reports{{"UserControl_Initialize", 13}, {"UserControl_Initialize", 13}}));
}

TEST_F(StartupTest, BackgroundColourFollowsTheDetailedBackground) {
    for (bool detailed : {true, false}) {
        SetUp();
        set("Ch-1.param_client<.hinter_detail>", Variant::boolean(detailed));
        Probe::instance().clearRecords();
        ASSERT_TRUE(packaging::createPage(page).ok());
        const std::int32_t colour = detailed ? 0xAAAAAA : 0;
        EXPECT_EQ(page->HintergrundFarbe, colour);
        EXPECT_EQ(page->backColor(), colour);
        EXPECT_EQ(caption().background(), colour);
        const auto puts = station.calls("Überschrift", "Background");
        ASSERT_EQ(puts.size(), 1u);
        EXPECT_EQ(puts[0].args[0].type, vt::I4 | vt::ByRef);
        TearDown();
    }
}

TEST_F(StartupTest, LaysThePageOutAtEachStandardResolution) {
    // Header and footer heights scale with the page height. Width 1024 gives 11520 / 15360 = 0.75,
    // so the footer is 1620 x 0.75 = 1215 high and its top is 11520 - 1215 = 10305. At 800 the
    // factor is 0.5859375; the fractions it yields fit a float exactly, so plain equality works.
    struct Row {
        std::int16_t width;
        float pageW, pageH, footerTop, footerH, footerW, headerH;
    } rows[] = {
        {1280, 19200, 15360, 13740, 1620, 19200, 1560},
        {1024, 15360, 11520, 10305, 1215, 15360, 1170},
        {800, 12000, 9000, 8050.78125f, 949.21875f, 12000, 914.0625f},
    };
    for (const Row& row : rows) {
        SetUp();
        set("parameter<.aufloesung>", Variant::i2(row.width));
        ASSERT_TRUE(packaging::createPage(page).ok());
        EXPECT_EQ(page->width(), row.pageW) << row.width;
        EXPECT_EQ(page->height(), row.pageH) << row.width;
        EXPECT_EQ(footer().rect().top, row.footerTop) << row.width;
        EXPECT_EQ(footer().rect().height, row.footerH) << row.width;
        EXPECT_EQ(footer().rect().width, row.footerW) << row.width;
        EXPECT_EQ(footer().rect().left, 0);
        EXPECT_EQ(header().rect().height, row.headerH) << row.width;
        EXPECT_EQ(header().rect().top, 0);
        EXPECT_TRUE(reported().empty()) << row.width;
        TearDown();
    }
}

TEST_F(StartupTest, WithoutTheProcessVariableObjectEveryReadFailsAloneAndTheLayoutStillRuns) {
    // The count of -1 keeps the failure armed beyond the first call, so each access fails anew.
    // The page reports 429, not the number the registry returned.
    station.fail("ClassRegistry.CreateInstance", -2147221164, -1, rt::CLSID_VariableAccess.toString());
    createPage();
    std::size_t initialize = 0, resolution = 0;
    for (const auto& [procedure, number] : reported()) {
        EXPECT_EQ(number, 429) << procedure;
        initialize += procedure == "UserControl_Initialize";
        resolution += procedure == "HoleAufloesung";
    }
    // The machine count stays 0, so no designation is read and none adds to the six.
    EXPECT_EQ(initialize, 6u) << "the name's write and five reads";
    EXPECT_EQ(resolution, 2u);
    // With no width to read, the layout comes out as for 1280.
    EXPECT_EQ(page->width(), 19200);
    EXPECT_EQ(footer().rect().top, 13740);
}

TEST_F(StartupTest, AFailingChildCallIsReportedAndStartUpGoesOn) {
    // Key 1 is prepared first and takes the single failure.
    station.fail("Fußzeile.TasteTextNr", -2147418113, 1);
    createPage();
    EXPECT_EQ(reported(), (Reports{{"UserControl_Initialize", -2147418113}}));
    EXPECT_EQ(footer().key(1).textNumber, 0);
    EXPECT_EQ(footer().key(2).textNumber, 10000);
}

TEST_F(StartupTest, APageThatIsNeverShownNeverPolls) {
    // Start-up already sets the interval, but it is show that enables the timer.
    createPage();
    station.loop.advance(10000);
    EXPECT_TRUE(station.calls("RuntimeService", "QueryState").empty());
    EXPECT_EQ(timer().interval(), 1000);
    EXPECT_FALSE(timer().enabled());
}

}  // namespace
}  // namespace cab::test
