#include "platform/automation/conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/failure.h"
#include "tests/platform/support/named_object.h"
#include "tests/platform/support/variant_print.h"

namespace cab {
namespace {

Variant I2(std::int16_t x) {
    return Variant::i2(x);
}
Variant I4(std::int32_t x) {
    return Variant::i4(x);
}
Variant R4(float x) {
    return Variant::r4(x);
}
Variant R8(double x) {
    return Variant::r8(x);
}
Variant Text(std::string x) {
    return Variant::text(std::move(x));
}
Variant Bool(bool x) {
    return Variant::boolean(x);
}
Variant UI1(std::uint8_t x) {
    return Variant::ui1(x);
}
Variant Object() {
    return Variant::dispatch(makeRef<testing::NamedObject>("Font"));
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr float SingleMax = std::numeric_limits<float>::max();

// The callers' storage behind the by-reference rows.
std::int16_t i2Storage = 300;
std::int32_t i4Storage = -32769;
double r8Storage = 2.5;
std::string textStorage = " &H8000 ";
VariantBool boolStorage = VariantTrue;
std::uint8_t ui1Storage = 255;
Ref<Dispatch> dispatchStorage;

struct Row {
    Variant source;
    VarType target;
    Variant expected;  // when error is 0
    std::int32_t error;
};

Row to(Variant source, VarType target, Variant expected) {
    return {std::move(source), target, std::move(expected), 0};
}
Row fails(Variant source, VarType target, std::int32_t error) {
    return {std::move(source), target, {}, error};
}

void PrintTo(const Row& row, std::ostream* os) {
    PrintTo(row.source, os);
    *os << " to " << varTypeName(row.target) << ": ";
    if (row.error == 0)
        PrintTo(row.expected, os);
    else
        *os << "error " << row.error;
}

constexpr std::int32_t Overflow = err::Overflow;
constexpr std::int32_t Mismatch = err::TypeMismatch;
constexpr std::int32_t NullUse = err::InvalidUseOfNull;

std::vector<Row> boundaryRows() {
    return {
        // Byte: 0..255, rounding half to even before the range check.
        to(I2(255), vt::UI1, UI1(255)),
        fails(I2(256), vt::UI1, Overflow),
        fails(I2(-1), vt::UI1, Overflow),
        to(I4(0), vt::UI1, UI1(0)),
        to(R8(-0.5), vt::UI1, UI1(0)),
        fails(R8(-0.6), vt::UI1, Overflow),
        to(R8(254.5), vt::UI1, UI1(254)),
        to(R8(255.4), vt::UI1, UI1(255)),
        fails(R8(255.5), vt::UI1, Overflow),
        to(Bool(false), vt::UI1, UI1(0)),
        to(Bool(true), vt::UI1, UI1(255)),
        to(Text("255"), vt::UI1, UI1(255)),
        fails(Text("256"), vt::UI1, Overflow),
        to(Text("-0.5"), vt::UI1, UI1(0)),
        to(Text("&HFF"), vt::UI1, UI1(255)),
        fails(Text("&HFFFF"), vt::UI1, Overflow),
        to(UI1(200), vt::UI1, UI1(200)),

        // Integer: -32768..32767.
        to(I4(32767), vt::I2, I2(32767)),
        fails(I4(32768), vt::I2, Overflow),
        to(I4(-32768), vt::I2, I2(-32768)),
        fails(I4(-32769), vt::I2, Overflow),
        to(R8(32766.5), vt::I2, I2(32766)),
        fails(R8(32767.5), vt::I2, Overflow),
        to(R8(-32768.5), vt::I2, I2(-32768)),
        fails(R8(-32769.5), vt::I2, Overflow),
        to(R8(0.5), vt::I2, I2(0)),
        to(R8(1.5), vt::I2, I2(2)),
        to(R8(2.5), vt::I2, I2(2)),
        to(R8(3.5), vt::I2, I2(4)),
        to(R8(-1.5), vt::I2, I2(-2)),
        to(R8(-2.5), vt::I2, I2(-2)),
        to(R8(2.4999999), vt::I2, I2(2)),
        to(R8(2.5000001), vt::I2, I2(3)),
        to(R4(2.5f), vt::I2, I2(2)),
        fails(R4(1e10f), vt::I2, Overflow),
        to(Bool(true), vt::I2, I2(-1)),
        to(UI1(255), vt::I2, I2(255)),
        to(Text("32767"), vt::I2, I2(32767)),
        fails(Text("32768"), vt::I2, Overflow),
        to(Text("-32768"), vt::I2, I2(-32768)),
        fails(Text("-32769"), vt::I2, Overflow),
        fails(Text("32767.5"), vt::I2, Overflow),
        to(Text(" 2.5 "), vt::I2, I2(2)),
        to(Text("3.5"), vt::I2, I2(4)),
        to(Text("-2.5"), vt::I2, I2(-2)),
        to(Text("&H7FFF"), vt::I2, I2(32767)),
        to(Text("&H8000"), vt::I2, I2(-32768)),
        to(Text("&HFFFF"), vt::I2, I2(-1)),
        fails(Text("&H10000"), vt::I2, Overflow),

        // Long: -2147483648..2147483647.
        to(R8(2147483647), vt::I4, I4(2147483647)),
        fails(R8(2147483648.0), vt::I4, Overflow),
        to(R8(-2147483648.0), vt::I4, I4(std::numeric_limits<std::int32_t>::min())),
        fails(R8(-2147483649.0), vt::I4, Overflow),
        to(R8(2147483646.5), vt::I4, I4(2147483646)),
        fails(R8(2147483647.5), vt::I4, Overflow),
        to(R8(-2147483648.5), vt::I4, I4(std::numeric_limits<std::int32_t>::min())),
        fails(R4(3e9f), vt::I4, Overflow),
        to(I2(-32768), vt::I4, I4(-32768)),
        to(Bool(true), vt::I4, I4(-1)),
        to(Text("2147483647"), vt::I4, I4(2147483647)),
        fails(Text("2147483648"), vt::I4, Overflow),
        to(Text("-2147483648"), vt::I4, I4(std::numeric_limits<std::int32_t>::min())),
        to(Text("&H8000"), vt::I4, I4(-32768)),
        to(Text("&H0000FFFF"), vt::I4, I4(-1)),
        to(Text("&H10000"), vt::I4, I4(65536)),
        to(Text("&H7FFFFFFF"), vt::I4, I4(2147483647)),
        to(Text("&H80000000"), vt::I4, I4(std::numeric_limits<std::int32_t>::min())),
        to(Text("&hffffffff"), vt::I4, I4(-1)),
        fails(Text("&H100000000"), vt::I4, Overflow),

        // NaN and infinities are not values automation holds.
        fails(R8(NaN), vt::I2, Overflow),
        fails(R8(Inf), vt::I4, Overflow),
        fails(R8(-Inf), vt::UI1, Overflow),
        fails(R8(Inf), vt::R4, Overflow),
        fails(R8(NaN), vt::R8, Overflow),
        fails(R4(std::numeric_limits<float>::infinity()), vt::R8, Overflow),
        fails(R8(NaN), vt::Bool, Overflow),
        fails(R8(-Inf), vt::Bstr, Overflow),

        // Single: beyond the largest Single overflows; tiny values become zero.
        to(R8(3.4e38), vt::R4, R4(3.4e38f)),
        to(R8(SingleMax), vt::R4, R4(SingleMax)),
        fails(R8(3.5e38), vt::R4, Overflow),
        fails(R8(-3.5e38), vt::R4, Overflow),
        fails(R8(1e300), vt::R4, Overflow),
        to(R8(0.1), vt::R4, R4(0.1f)),
        to(R8(1e-50), vt::R4, R4(0)),
        to(I4(16777217), vt::R4, R4(16777216.0f)),
        to(Bool(true), vt::R4, R4(-1)),
        to(Text("3.4028235E+38"), vt::R4, R4(SingleMax)),
        fails(Text("3.4028236E+38"), vt::R4, Overflow),
        fails(Text("1e39"), vt::R4, Overflow),

        // Double, and the accepted forms of numeric text.
        to(R4(0.1f), vt::R8, R8(static_cast<double>(0.1f))),
        to(I4(std::numeric_limits<std::int32_t>::max()), vt::R8, R8(2147483647.0)),
        to(Bool(true), vt::R8, R8(-1)),
        to(Bool(false), vt::R8, R8(0)),
        to(Text("  -1.5\t"), vt::R8, R8(-1.5)),
        to(Text("\t+7 "), vt::R8, R8(7)),
        to(Text(".5"), vt::R8, R8(0.5)),
        to(Text("+.5"), vt::R8, R8(0.5)),
        to(Text("5."), vt::R8, R8(5)),
        to(Text("1e3"), vt::R8, R8(1000)),
        to(Text("1E+03"), vt::R8, R8(1000)),
        to(Text("2.5e-1"), vt::R8, R8(0.25)),
        to(Text("-0"), vt::R8, R8(-0.0)),
        to(Text("007"), vt::R8, R8(7)),
        to(Text("&HFF"), vt::R8, R8(255)),
        to(Text("&H8000"), vt::R8, R8(-32768)),
        to(Text("1.7976931348623157e308"), vt::R8, R8(std::numeric_limits<double>::max())),
        fails(Text("1e309"), vt::R8, Overflow),
        fails(Text("-1e309"), vt::R8, Overflow),
        fails(Text("0.01e311"), vt::R8, Overflow),
        to(Text("0.001e311"), vt::R8, R8(1e308)),
        to(Text("1e-400"), vt::R8, R8(0)),
        to(Text("1000e-330"), vt::R8, R8(0)),
        to(Text("1000e-326"), vt::R8, R8(1e-323)),

        // Text that is not a number.
        fails(Text(""), vt::R8, Mismatch),
        fails(Text("   "), vt::I2, Mismatch),
        fails(Text("\t"), vt::UI1, Mismatch),
        fails(Text("12abc"), vt::I4, Mismatch),
        fails(Text("1,5"), vt::R8, Mismatch),
        fails(Text("1,000"), vt::I4, Mismatch),
        fails(Text("1.2.3"), vt::R8, Mismatch),
        fails(Text("--1"), vt::R8, Mismatch),
        fails(Text("- 1"), vt::R8, Mismatch),
        fails(Text("1 2"), vt::R8, Mismatch),
        fails(Text("+"), vt::R8, Mismatch),
        fails(Text("."), vt::R8, Mismatch),
        fails(Text("-."), vt::R8, Mismatch),
        fails(Text("e5"), vt::R8, Mismatch),
        fails(Text("1e"), vt::R8, Mismatch),
        fails(Text("1e+"), vt::R8, Mismatch),
        fails(Text("1e2.5"), vt::R8, Mismatch),
        fails(Text("0x10"), vt::I4, Mismatch),
        fails(Text("&H"), vt::I4, Mismatch),
        fails(Text("&HG"), vt::I4, Mismatch),
        fails(Text("-&H1"), vt::I4, Mismatch),
        fails(Text("&H-1"), vt::I4, Mismatch),
        fails(Text("&H1FFFFFFFFZ"), vt::I4, Mismatch),
        fails(Text("inf"), vt::R8, Mismatch),
        fails(Text("nan"), vt::R8, Mismatch),
        fails(Text("True"), vt::I2, Mismatch),
        fails(Text("false"), vt::R8, Mismatch),
        fails(Text("TRUE"), vt::UI1, Mismatch),

        // Boolean: True/False texts, numeric texts by value, non-zero numbers.
        to(Text("True"), vt::Bool, Bool(true)),
        to(Text("false"), vt::Bool, Bool(false)),
        to(Text("FALSE"), vt::Bool, Bool(false)),
        to(Text("  tRuE\t"), vt::Bool, Bool(true)),
        to(Text("0"), vt::Bool, Bool(false)),
        to(Text("2"), vt::Bool, Bool(true)),
        to(Text("-1"), vt::Bool, Bool(true)),
        to(Text("0.0"), vt::Bool, Bool(false)),
        to(Text("0.4"), vt::Bool, Bool(true)),
        to(Text("&H0"), vt::Bool, Bool(false)),
        fails(Text("Yes"), vt::Bool, Mismatch),
        fails(Text("Truex"), vt::Bool, Mismatch),
        fails(Text("T rue"), vt::Bool, Mismatch),
        fails(Text(""), vt::Bool, Mismatch),
        fails(Text("1e400"), vt::Bool, Overflow),
        to(I2(0), vt::Bool, Bool(false)),
        to(I2(2), vt::Bool, Bool(true)),
        to(I4(-1), vt::Bool, Bool(true)),
        to(UI1(0), vt::Bool, Bool(false)),
        to(R4(0.5f), vt::Bool, Bool(true)),
        to(R8(0.0001), vt::Bool, Bool(true)),
        to(R8(-0.0), vt::Bool, Bool(false)),

        // String.
        to(Bool(true), vt::Bstr, Text("True")),
        to(Bool(false), vt::Bstr, Text("False")),
        to(I2(-32768), vt::Bstr, Text("-32768")),
        to(I4(std::numeric_limits<std::int32_t>::min()), vt::Bstr, Text("-2147483648")),
        to(UI1(255), vt::Bstr, Text("255")),
        to(R8(1e20), vt::Bstr, Text("1E+20")),
        to(R8(0.0000001), vt::Bstr, Text("1E-07")),
        to(R8(123456789012345680000.0), vt::Bstr, Text("1.23456789012346E+20")),
        to(R8(0.625), vt::Bstr, Text("0.625")),
        to(R8(-0.5), vt::Bstr, Text("-0.5")),
        to(R4(0.1f), vt::Bstr, Text("0.1")),
        to(R4(12345678.0f), vt::Bstr, Text("1.234568E+07")),
        to(Text(" as is "), vt::Bstr, Text(" as is ")),

        // EMPTY gives zero, false or empty text; NULL gives nothing.
        to(Variant(), vt::Bool, Bool(false)),
        to(Variant(), vt::UI1, UI1(0)),
        to(Variant(), vt::I2, I2(0)),
        to(Variant(), vt::I4, I4(0)),
        to(Variant(), vt::R4, R4(0)),
        to(Variant(), vt::R8, R8(0)),
        to(Variant(), vt::Bstr, Text("")),
        fails(Variant::null(), vt::Bstr, NullUse),
        fails(Variant::null(), vt::Bool, Mismatch),
        fails(Variant::null(), vt::UI1, Mismatch),
        fails(Variant::null(), vt::I2, Mismatch),
        fails(Variant::null(), vt::I4, Mismatch),
        fails(Variant::null(), vt::R4, Mismatch),
        fails(Variant::null(), vt::R8, Mismatch),

        // An object, set or not, is no value.
        fails(Object(), vt::Bstr, Mismatch),
        fails(Object(), vt::I4, Mismatch),
        fails(Object(), vt::Bool, Mismatch),
        fails(Variant::dispatch(nullptr), vt::R8, Mismatch),

        // By-reference sources convert as the value they reference.
        fails(Variant::refI2(&i2Storage), vt::UI1, Overflow),
        to(Variant::refI2(&i2Storage), vt::Bstr, Text("300")),
        fails(Variant::refI4(&i4Storage), vt::I2, Overflow),
        to(Variant::refI4(&i4Storage), vt::R8, R8(-32769)),
        to(Variant::refR8(&r8Storage), vt::I2, I2(2)),
        to(Variant::refText(&textStorage), vt::I2, I2(-32768)),
        to(Variant::refBool(&boolStorage), vt::UI1, UI1(255)),
        to(Variant::refBool(&boolStorage), vt::Bstr, Text("True")),
        to(Variant::refUI1(&ui1Storage), vt::I4, I4(255)),
        fails(Variant::refDispatch(&dispatchStorage), vt::I4, Mismatch),

        // Targets other than the seven by-value ones.
        fails(I2(1), vt::Empty, Mismatch),
        fails(I2(1), vt::Null, Mismatch),
        fails(Object(), vt::Dispatch, Mismatch),
        fails(I2(1), vt::I2 | vt::ByRef, Mismatch),
        fails(I2(1), 7, Mismatch),
    };
}

// The typed function for a target, its result as a variant, so each row checks both ways in.
template <class T, class Make>
Converted<Variant> asVariant(const Converted<T>& c, Make make) {
    if (!c.ok()) {
        EXPECT_EQ(c.value, T{}) << "a failed conversion leaves the value default";
        return {{}, c.error};
    }
    return {make(c.value), 0};
}

std::optional<Converted<Variant>> viaTypedFunction(const Variant& v, VarType target) {
    switch (target) {
        case vt::Bool:
            return asVariant(toBoolean(v), [](bool x) { return Variant::boolean(x); });
        case vt::UI1:
            return asVariant(toByte(v), [](std::uint8_t x) { return Variant::ui1(x); });
        case vt::I2:
            return asVariant(toInteger(v), [](std::int16_t x) { return Variant::i2(x); });
        case vt::I4:
            return asVariant(toLong(v), [](std::int32_t x) { return Variant::i4(x); });
        case vt::R4:
            return asVariant(toSingle(v), [](float x) { return Variant::r4(x); });
        case vt::R8:
            return asVariant(toDouble(v), [](double x) { return Variant::r8(x); });
        case vt::Bstr:
            return asVariant(toText(v), [](const std::string& x) { return Variant::text(x); });
        default:
            return std::nullopt;
    }
}

class ConversionBoundary : public ::testing::TestWithParam<Row> {};

TEST_P(ConversionBoundary, ConvertsOrFailsWithTheRightNumber) {
    const Row& row = GetParam();
    const Variant expected = row.error == 0 ? row.expected : Variant();

    const Converted<Variant> changed = changeType(row.source, row.target);
    EXPECT_EQ(changed.error, row.error);
    EXPECT_EQ(changed.value, expected);

    if (const auto typed = viaTypedFunction(row.source, row.target)) {
        EXPECT_EQ(typed->error, row.error);
        EXPECT_EQ(typed->value, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ConversionBoundary, ::testing::ValuesIn(boundaryRows()));

TEST(Conversion, ReadsWhatTheReferenceHoldsAtTheTimeOfTheConversion) {
    std::int32_t counter = 41;
    const Variant ref = Variant::refI4(&counter);
    EXPECT_EQ(toInteger(ref).value, 41);
    counter = 40000;
    EXPECT_EQ(toInteger(ref).error, err::Overflow);
    EXPECT_EQ(toText(ref).value, "40000");
}

struct FormatRow {
    double value;
    const char* asDouble;
    const char* asSingle;  // the value as a Single; nullptr where it does not fit one
};

void PrintTo(const FormatRow& row, std::ostream* os) {
    *os << row.asDouble;
}

class NumberText : public ::testing::TestWithParam<FormatRow> {};

TEST_P(NumberText, KeepsFifteenOrSevenSignificantDigitsWithoutTrailingZeros) {
    const FormatRow& row = GetParam();
    EXPECT_EQ(formatDouble(row.value), row.asDouble);
    if (row.asSingle) {
        EXPECT_EQ(formatSingle(static_cast<float>(row.value)), row.asSingle);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, NumberText,
                         ::testing::ValuesIn(std::vector<FormatRow>{
                             {0.0, "0", "0"},
                             {-0.0, "0", "0"},
                             {1.0, "1", "1"},
                             {-1.0, "-1", "-1"},
                             {100.0, "100", "100"},
                             {1234.5, "1234.5", "1234.5"},
                             {0.625, "0.625", "0.625"},
                             {-0.5, "-0.5", "-0.5"},
                             {0.1, "0.1", "0.1"},
                             {0.1 + 0.2, "0.3", "0.3"},
                             {1.0 / 3.0, "0.333333333333333", "0.3333333"},
                             {2.0 / 3.0, "0.666666666666667", "0.6666667"},
                             {3.14159265358979, "3.14159265358979", "3.141593"},
                             {9999999.0, "9999999", "9999999"},
                             {10000000.0, "10000000", "1E+07"},
                             {12345678.0, "12345678", "1.234568E+07"},
                             {16777217.0, "16777217", "1.677722E+07"},
                             {123456789012345.0, "123456789012345", "1.234568E+14"},
                             {999999999999999.0, "999999999999999", "1E+15"},
                             {999999999999999.4, "999999999999999", "1E+15"},
                             {999999999999999.6, "1E+15", "1E+15"},
                             {1e15, "1E+15", "1E+15"},
                             {1234567890123456.0, "1.23456789012346E+15", "1.234568E+15"},
                             {1e20, "1E+20", "1E+20"},
                             {123456789012345680000.0, "1.23456789012346E+20", "1.234568E+20"},
                             {-1.5e300, "-1.5E+300", nullptr},
                             {1e100, "1E+100", nullptr},
                             {std::numeric_limits<double>::max(), "1.79769313486232E+308", nullptr},
                             {0.0001, "0.0001", "0.0001"},
                             {0.00012345, "0.00012345", "0.00012345"},
                             {0.00009999, "9.999E-05", "9.999E-05"},
                             {0.00001, "1E-05", "1E-05"},
                             {0.0000001, "1E-07", "1E-07"},
                             {-1.5e-7, "-1.5E-07", "-1.5E-07"},
                             {1e-100, "1E-100", nullptr},
                             {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324", nullptr},
                             {static_cast<double>(SingleMax), "3.40282346638529E+38", "3.402823E+38"},
                             {NaN, "NaN", "NaN"},
                             {Inf, "Infinity", "Infinity"},
                             {-Inf, "-Infinity", "-Infinity"},
                         }));

}  // namespace
}  // namespace cab
