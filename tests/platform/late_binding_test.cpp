/*
 * Tests how the result of a late-bound call becomes a Failure with the run-time error number that
 * a program sees.
 */
#include "platform/automation/late_binding.h"

#include <gtest/gtest.h>

namespace cab {
namespace {

// Results with a run-time error of their own get its number, and those made by hresultForError
// turn back into theirs. The last two rows keep the whole result as a negative number, so
// 0x80004005 becomes -2147467259.
TEST(FailureOf, MapsCallResultsToRunTimeFailures) {
    struct Row {
        HResult hr;
        std::int32_t number;
    } rows[] = {
        {hr::MemberNotFound, 438},
        {hr::UnknownName, 438},
        {hr::TypeMismatch, 13},
        {hr::Overflow, 6},
        {hr::BadIndex, 9},
        {hr::BadParamCount, 450},
        {hresultForError(91), 91},
        {hresultForError(13), 13},
        {hr::Fail, static_cast<std::int32_t>(0x80004005u)},
        {hr::ClassNotRegistered, static_cast<std::int32_t>(0x80040154u)},
    };
    for (const Row& row : rows) EXPECT_EQ(failureOf(row.hr, nullptr, "M").number, row.number) << row.hr.code;
}

TEST(FailureOf, ExceptionsKeepTheObjectsOwnNumberAndTexts) {
    ExcepInfo automationError{53, "File not found: x.ini", "Profile"};
    const Failure a = failureOf(hr::Exception, &automationError, "Read");
    EXPECT_EQ(a, (Failure{53, "File not found: x.ini", "Profile"}));

    ExcepInfo comError{static_cast<std::int32_t>(0x80070005u), "Access is denied.", ""};
    const Failure b = failureOf(hr::Exception, &comError, "Read");
    EXPECT_EQ(b.number, static_cast<std::int32_t>(0x80070005u));
    // The object gave no source, so the name passed to failureOf takes its place.
    EXPECT_EQ(b.source, "Read");
}

// The missing object is reported by a thrown Failure, not by a returned result.
TEST(LateBinding, AMissingObjectFailsWith91) {
    try {
        (void)callMethod(nullptr, 1, "Start");
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_EQ(f.number, 91);
    }
}

}  // namespace
}  // namespace cab
