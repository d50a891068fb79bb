/*
 * Follows a failure from the Guard that catches it to the error log that records it. A step run by
 * a Guard throws a Failure, the Guard reports it through the module's ErrorLog object, which is
 * created on the first report, and the Station keeps the calls and reports for inspection. Module
 * state lives outside the fixture, so it is reset before and after each test. Faults set on the
 * Station make the reporting itself fail.
 */
#include "services/err_message.h"

#include <gtest/gtest.h>

#include "platform/errorlog/error_log_ids.h"
#include "services/guard.h"
#include "services/module_state.h"
#include "tests/support/station.h"

namespace cab {
namespace {

class ErrMessageTest : public ::testing::Test {
  protected:
    // The station member is built before SetUp and destroyed after TearDown, so both resets run
    // while it is in place.
    void SetUp() override { MGlobal::resetModuleState(); }
    void TearDown() override { MGlobal::resetModuleState(); }

    // Returns normally once the failure has been reported; if the report fails too, that Failure
    // leaves this function.
    static void failInGuard(const char* procedure, Failure f) {
        Guard g{procedure};
        g.run([&] { throw f; });
    }

    test::Station station;
};

TEST_F(ErrMessageTest, FirstReportCreatesTheLogAndLaterOnesReuseIt) {
    failInGuard("Timer_Timer", Failure::automation(6));
    failInGuard("Timer_Timer", Failure::automation(13));
    ASSERT_EQ(station.reports().size(), 2u);
    EXPECT_TRUE(station.reports()[0].first);
    EXPECT_FALSE(station.reports()[1].first);
    EXPECT_EQ(station.reports()[1].number, 13.0);
    EXPECT_EQ(station.reports()[1].description, "Type mismatch");
    EXPECT_EQ(station.reports()[1].procedure, "Timer_Timer");
    // Two reports but one object: the log made for the first report is kept in the module state.
    EXPECT_EQ(errlog::ErrorLogBook::instance().objectsCreated(), 1);
    EXPECT_EQ(MGlobal::state().FehlerAnzahl, 2);
}

TEST_F(ErrMessageTest, ArgumentsGoOutByReferenceInOrderWithTheFlagByValue) {
    failInGuard("UserControl_Show", Failure{-2147024809, "Unknown process variable", "Runtime"});
    const auto calls = station.calls("ErrorLog", "ErrMessage");
    ASSERT_EQ(calls.size(), 1u);
    const auto& a = calls[0].args;
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0].type, vt::R8 | vt::ByRef);
    // The probe records arguments as text, so the number is compared as a string although its type
    // is R8.
    EXPECT_EQ(a[0].value, "-2147024809") << "a negative failure number arrives unchanged";
    EXPECT_EQ(a[1].type, vt::Bstr | vt::ByRef);
    EXPECT_EQ(a[2].type, vt::Bstr | vt::ByRef);
    EXPECT_EQ(a[3].type, vt::Bstr | vt::ByRef);
    EXPECT_EQ(a[3].value, "\"UserControl_Show\"");
    EXPECT_EQ(a[4].type, vt::Bool);
    EXPECT_EQ(a[4].value, "true");
}

TEST_F(ErrMessageTest, AFailedCreationLosesTheReportAndTheNextOneTriesAgainAsFirst) {
    // Fails one creation only, and only for the error log's class, so the next report can succeed.
    station.fail("ClassRegistry.CreateInstance", -2147221164, 1, errlog::CLSID_ErrorLog.toString());
    EXPECT_THROW(failInGuard("Timer_Timer", Failure::automation(6)), Failure)
        << "the failed report leaves the procedure";
    // The counter rises only after a successful report, which is why the next one is still marked
    // as first.
    EXPECT_EQ(MGlobal::state().FehlerAnzahl, 0);
    EXPECT_TRUE(station.reports().empty());

    failInGuard("Timer_Timer", Failure::automation(9));
    ASSERT_EQ(station.reports().size(), 1u);
    EXPECT_TRUE(station.reports()[0].first);
    EXPECT_EQ(MGlobal::state().FehlerAnzahl, 1);
}

TEST_F(ErrMessageTest, AFailingReportEndsItsProcedureButEveryOtherFailureIsSkipped) {
    std::vector<int> ran;
    // Three separate run calls stand for three statements: a reported failure ends its own step
    // and the next one still runs.
    auto procedure = [&] {
        Guard g{"Header_EreignisVorhanden"};
        g.run([&] {
            ran.push_back(1);
            throw Failure::automation(5);
        });
        g.run([&] {
            ran.push_back(2);
            throw Failure::automation(6);
        });
        g.run([&] { ran.push_back(3); });
    };
    procedure();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(station.reports().size(), 2u);

    ran.clear();
    // Now the first report fails, its Failure leaves g.run, and steps 2 and 3 are never reached.
    station.fail("ErrorLog.ErrMessage", 5, 1);
    EXPECT_THROW(procedure(), Failure);
    EXPECT_EQ(ran, (std::vector<int>{1}));
    EXPECT_EQ(station.reports().size(), 2u) << "the failed report is not counted";
    EXPECT_EQ(MGlobal::state().FehlerAnzahl, 2);
}

TEST_F(ErrMessageTest, AFailingConditionRunsItsStatements) {
    Guard g{"PosObjekt"};
    bool inside = false;
    // A condition that throws is reported and then counts as true, so the body runs.
    if (g.holds([]() -> bool { throw Failure::automation(438); })) g.run([&] { inside = true; });
    EXPECT_TRUE(inside);
    ASSERT_EQ(station.reports().size(), 1u);
    EXPECT_EQ(station.reports()[0].number, 438.0);
}

TEST_F(ErrMessageTest, ClosingCallsCloseMeOnceAndALaterReportGetsANewLog) {
    // Closing must not create a log merely to close it.
    MGlobal::CloseErrorLog();
    EXPECT_TRUE(station.calls("ErrorLog").empty()) << "no report, nothing to close";

    failInGuard("Timer_Timer", Failure::automation(6));
    // Even with CloseMe failing, CloseErrorLog has to return normally and drop its reference, or
    // the object would stay alive.
    station.fail("ErrorLog.CloseMe", 5);
    MGlobal::CloseErrorLog();
    EXPECT_EQ(station.calls("ErrorLog", "CloseMe").size(), 1u);
    EXPECT_FALSE(MGlobal::state().ErrorLog) << "released even when CloseMe failed";
    EXPECT_EQ(errlog::ErrorLogBook::instance().objectsAlive(), 0);

    failInGuard("UserControl_Show", Failure::automation(9));
    // The second object shows that closing emptied the module state, and its first report carries
    // the first flag again.
    EXPECT_EQ(errlog::ErrorLogBook::instance().objectsCreated(), 2);
    EXPECT_TRUE(station.reports().back().first);
}

}  // namespace
}  // namespace cab
