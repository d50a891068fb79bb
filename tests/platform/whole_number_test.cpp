/*
 * Checks the arithmetic of Byte, Integer and Long: which type a mixed sum has, when a result
 * overflows, and what assigning to a narrower type does. The result types and conversions are
 * settled at compile time by static_assert; the range checks run through failureOf, which turns a
 * thrown Failure into its number so that a table can compare it.
 */
#include "platform/automation/whole_number.h"

#include <functional>
#include <type_traits>

#include <gtest/gtest.h>

namespace cab {
namespace {

// A sum is of the wider operand's type; a plain number counts as its own type.
static_assert(std::same_as<decltype(Integer() + Integer()), Integer>);
// The wider type wins on either side, so Integer + Long is checked against the range of Long and
// Byte + Byte against that of Byte.
static_assert(std::same_as<decltype(Integer() + Long()), Long>);
static_assert(std::same_as<decltype(Byte() + Integer()), Integer>);
static_assert(std::same_as<decltype(Byte() + Byte()), Byte>);
// A literal 1 is a 32-bit int and counts as a Long, which widens the sum; adding Integer(1)
// instead would keep it an Integer.
static_assert(std::same_as<decltype(Integer() + 1), Long>);
static_assert(std::same_as<decltype(Long() - std::uint8_t{1}), Long>);
static_assert(std::same_as<decltype(std::int16_t{1} - Integer()), Integer>);
// Only the exact plain type takes a value without a check.
static_assert(std::is_convertible_v<Long, std::int32_t>);
static_assert(!std::is_convertible_v<Long, std::int16_t>);
static_assert(!std::is_convertible_v<Long, std::int64_t>);
// Even a conversion that could not lose anything is refused; a caller has to convert explicitly.
static_assert(!std::is_convertible_v<Integer, std::int32_t>);

// Returns 0 when the step completes, so 0 stands for success in the expectations. Exceptions of
// other types pass through and fail the test.
std::int32_t failureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const Failure& f) {
        return f.number;
    }
    return 0;
}

TEST(WholeNumber, SumsAtTheEdgesOfTheirType) {
    struct Row {
        const char* what;
        // The step returns 64 bits, wide enough to carry the value of each of the three types
        // unchanged.
        std::function<std::int64_t()> step;
        std::int64_t value;  // when it does not overflow
        bool overflows;
    } rows[] = {
        {"Integer 32766 + 1", [] { return (Integer(32766) + Integer(1)).value(); }, 32767, false},
        {"Integer 32767 + 1", [] { return (Integer(32767) + Integer(1)).value(); }, 0, true},
        {"Integer -32768 - 1", [] { return (Integer(-32768) - Integer(1)).value(); }, 0, true},
        {"Integer -32767 - 1", [] { return (Integer(-32767) - Integer(1)).value(); }, -32768, false},
        {"Integer 32767 + Long 1", [] { return (Integer(32767) + Long(1)).value(); }, 32768, false},
        {"Long 2147483647 + 1", [] { return (Long(2147483647) + 1).value(); }, 0, true},
        {"Long -2147483648 - 1", [] { return (Long(-2147483647 - 1) - 1).value(); }, 0, true},
        {"Long 2147483647 - Byte 1", [] { return (Long(2147483647) - Byte(1)).value(); }, 2147483646, false},
        {"Byte 255 + Byte 1", [] { return (Byte(255) + Byte(1)).value(); }, 0, true},
        {"Byte 0 - Byte 1", [] { return (Byte(0) - Byte(1)).value(); }, 0, true},
        {"Byte 0 - 1 (a Long)", [] { return (Byte(0) - 1).value(); }, -1, false},
    };
    for (const Row& r : rows) {
        std::int64_t got = 0;
        // The step assigns got only if it returns, so the value is compared just for the rows that
        // do not overflow.
        EXPECT_EQ(failureOf([&] { got = r.step(); }), r.overflows ? err::Overflow : 0) << r.what;
        if (!r.overflows) {
            EXPECT_EQ(got, r.value) << r.what;
        }
    }
}

TEST(WholeNumber, GivingAValueToANarrowerTypeChecksIt) {
    Integer sum = 5;
    // The sum is a Long, 5 + 32762 = 32767, and is checked when it goes back into the Integer. One
    // more gives 32768, which is a valid Long but fails in the assignment.
    EXPECT_EQ(failureOf([&] { sum = sum + Long(32762); }), 0);
    EXPECT_EQ(sum, 32767);
    EXPECT_EQ(failureOf([&] { sum = sum + Long(1); }), err::Overflow);
    EXPECT_EQ(sum, 32767) << "a failed step leaves the value as it was";
    EXPECT_EQ(failureOf([&] { sum = 40000; }), err::Overflow);
    EXPECT_EQ(failureOf([&] { sum = Long(-32768); }), 0);
    EXPECT_EQ(sum, -32768);
    std::int16_t field = 0;
    // The failure comes from making the Integer, before anything reaches the plain field.
    EXPECT_EQ(failureOf([&] { field = Integer(Long(70000)); }), err::Overflow);
    EXPECT_EQ(failureOf([&] { field = Integer(Long(-7)); }), 0);
    EXPECT_EQ(field, -7);
    EXPECT_EQ(Integer::checked(-32768), -32768);
    EXPECT_EQ(failureOf([] { (void)Integer::checked(1ll << 40); }), err::Overflow);
}

TEST(WholeNumber, ComparesAcrossTypes) {
    EXPECT_TRUE(Long(1) > 0);
    EXPECT_FALSE(Long(0) > 0);
    EXPECT_TRUE(Long(-1) < Integer(0));
    EXPECT_TRUE(Byte(255) == Integer(255));
    EXPECT_TRUE(0 < Long(1));
    // Cut to 16 bits, 70000 would be 70000 - 65536 = 4464 and the two would wrongly look equal.
    EXPECT_TRUE(Long(70000) != Integer(4464));  // no wrapping in a comparison
}

TEST(WholeNumber, OutputArgumentsFillTheValue) {
    Long counted = 3;
    auto fill = [](std::int32_t* out) { *out = -9; };
    // The callee writes straight into the wrapped 32-bit number, as it would into a plain output
    // variable.
    fill(&counted.storage());
    EXPECT_EQ(counted, -9);
}

}  // namespace
}  // namespace cab
