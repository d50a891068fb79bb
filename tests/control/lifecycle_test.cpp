/*
 * Takes a page through resize, paint, show and terminate and checks what it asks of its children
 * and of the shared module state. The error log object is created by the first report and closed
 * by terminate, so several tests arm a failure, call a handler and then count log objects. Reports
 * outlive the clearing of the records in createPage, which lets start-up failures be checked after
 * it.
 */
#include "tests/control/page_fixture.h"

#include "platform/controls/header_ids.h"
#include "platform/os/class_registry.h"

namespace cab::test {
namespace {

class LifecycleTest : public PageTest {};

TEST_F(LifecycleTest, ResizeForcesTheScaledDesignSize) {
    for (auto [width, w, h] :
         {std::tuple<std::int16_t, float, float>{1280, 19200, 15360}, {1024, 15360, 11520}}) {
        // The test framework has already run SetUp once. Running it and TearDown again per row
        // drops the old page and resets the module state, because the width is read at start-up.
        SetUp();
        set("parameter<.aufloesung>", Variant::i2(width));
        createPage();
        // One request is smaller and one wider than the page; both end at the design size, for
        // example 1280 x 15 = 19200 wide.
        for (auto [askW, askH] : {std::pair<float, float>{100, 100}, {40000, 3000}}) {
            (void)page->resize(askW, askH);
            EXPECT_EQ(page->width(), w);
            EXPECT_EQ(page->height(), h);
        }
        TearDown();
    }
}

TEST_F(LifecycleTest, EachPaintLetsTheAlarmStripDrawOnceWithTheDeviceContext) {
    createPage();
    std::int32_t hdc = 0;
    ASSERT_TRUE(page->getHDC(hdc).ok());
    (void)page->paint();
    (void)page->paint();
    const auto draws = station.calls("VWAlarmInfo", "Draw");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].args[0].type, vt::I4);
    EXPECT_EQ(draws[0].args[0].value, std::to_string(hdc));
    EXPECT_EQ(alarmInfo().drawCount(), 2);
}

TEST_F(LifecycleTest, AFailingResizeOrDrawIsReportedUnderItsHandler) {
    createPage();
    station.fail("UserControl.Height", 5, 1);
    station.fail("VWAlarmInfo.Draw", 438, 1);
    (void)page->resize(1, 1);
    (void)page->paint();
    EXPECT_EQ(reported(), (std::vector<std::pair<std::string, double>>{{"UserControl_Resize", 5},
                                                                       {"UserControl_Paint", 438}}));
}

TEST_F(LifecycleTest, ShutdownWithoutReportsStopsTheTimerAndLeavesTheLogAlone) {
    createPage();
    (void)page->show();
    (void)page->terminate();
    EXPECT_FALSE(timer().enabled());
    EXPECT_TRUE(station.calls("ErrorLog").empty());
    EXPECT_EQ(errlog::ErrorLogBook::instance().objectsCreated(), 0);
}

TEST_F(LifecycleTest, ShutdownAfterAReportClosesTheLogOnceEvenWhenClosingFails) {
    createPage();
    station.fail("VWAlarmInfo.Draw", 438, 1);
    (void)page->paint();
    station.fail("ErrorLog.CloseMe", 5);
    (void)page->terminate();
    EXPECT_EQ(station.calls("ErrorLog", "CloseMe").size(), 1u);
    EXPECT_EQ(station.reports().size(), 1u) << "a failing CloseMe is not reported";
    // The reference is dropped although closing failed, so no log object stays alive.
    EXPECT_FALSE(MGlobal::state().ErrorLog);
    EXPECT_EQ(errlog::ErrorLogBook::instance().objectsAlive(), 0);
}

TEST_F(LifecycleTest, AFailingTimerStopIsTheOnlyReportOfShutdown) {
    createPage();
    // Terminate stops the timer before it closes the log, so a log opened by the failed stop is
    // still closed at the end.
    station.fail("Timer.Enabled", 5, 1);
    (void)page->terminate();
    EXPECT_EQ(reported(), (std::vector<std::pair<std::string, double>>{{"UserControl_Terminate", 5}}));
    EXPECT_EQ(station.calls("ErrorLog", "CloseMe").size(), 1u)
        << "that report opened the log, so it is closed";
}

TEST_F(LifecycleTest, TwoPagesShareTheRuntimeObjectsAndALaterReportAfterShutdownGetsANewLog) {
    createPage();
    Ref<Cabinet> second;
    ASSERT_TRUE(packaging::createPage(second).ok());
    (void)page->show();
    (void)second->show();
    // createPage cleared the records after the first page's start-up, so this counts creations
    // from the second page's start-up and both shows.
    std::size_t creations = 0;
    for (const auto& c : station.calls("ClassRegistry", "CreateInstance"))
        creations += c.args[0].value == rt::CLSID_RuntimeService.toString();
    EXPECT_EQ(creations, 1u) << "created once, kept for the library's lifetime";

    station.fail("VWAlarmInfo.Draw", 438, 1);
    (void)page->paint();
    (void)page->terminate();
    // The earlier failure was used up by the first page's paint, and that page's terminate closed
    // the log, so this report needs a second log object.
    station.fail("VWAlarmInfo.Draw", 438, 1);
    (void)second->paint();
    EXPECT_EQ(errlog::ErrorLogBook::instance().objectsCreated(), 2);
    EXPECT_TRUE(station.reports().back().first);
    (void)second->terminate();
}

TEST_F(LifecycleTest, AChildWhoseClassIsNotRegisteredLeavesItsPlaceAndTheRestOfThePageComesUp) {
    // The class has to be gone before start-up creates the children.
    os::ClassRegistry::instance().revoke(ctl::CLSID_Header);
    createPage();
    // Start-up places the header: each of those calls fails as the header's creation did.
    const double notRegistered = static_cast<std::int32_t>(0x80040154u);
    EXPECT_EQ(reported(), (std::vector<std::pair<std::string, double>>{{"PosObjekt", notRegistered},
                                                                       {"PosObjekt", notRegistered}}));
    EXPECT_EQ(station.reports().front().description, "Class not registered");
    // The header keeps its entry among the five children even though its creation failed.
    ASSERT_EQ(page->children().size(), 5u);
    (void)page->show();
    footer().raiseClick(2);
    EXPECT_EQ(station.runtime.screenRequests(), (std::vector<std::int16_t>{1102}))
        << "the footer's events still reach the page";
    (void)page->terminate();
    EXPECT_EQ(station.reports().size(), 2u);
    EXPECT_EQ(errlog::ErrorLogBook::instance().objectsAlive(), 0);
}

}  // namespace
}  // namespace cab::test
