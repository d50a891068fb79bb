/*
 * Checks the conversions between variant types and the way numbers are written as text. A shared
 * table of rows goes through changeType and, where the target has one, through the typed function
 * as well, so both ways must agree on value and error. A second table fixes the text of Double and
 * Single values, including rounding, the switch to exponent form and the values that are not
 * finite.
 */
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
#include "tests/platform/support/conversion_rows.h"
#include "tests/platform/support/variant_print.h"

namespace cab {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr float SingleMax = std::numeric_limits<float>::max();

// The typed function for a target, its result as a variant, so each row checks both ways in.
template <class T, class Make>
Converted<Variant> asVariant(const Converted<T>& c, Make make) {
    // A failure becomes an empty variant with its error number, the same shape changeType gives,
    // so the caller can compare both ways alike.
    if (!c.ok()) {
        EXPECT_EQ(c.value, T{}) << "a failed conversion leaves the value default";
        return {{}, c.error};
    }
    return {make(c.value), 0};
}

// Picks the typed function by target type. The names follow Basic: Byte has 8 bits without a sign,
// Integer has 16 bits and Long 32.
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
            // Such a target has no typed function here, and its row is checked through changeType
            // alone.
            return std::nullopt;
    }
}

class ConversionBoundary : public ::testing::TestWithParam<testing::ConversionRow> {};

TEST_P(ConversionBoundary, ConvertsOrFailsWithTheRightNumber) {
    const testing::ConversionRow& row = GetParam();
    // For a row that must fail, the expected value is an empty variant, whatever the row itself
    // holds: a failed conversion may not leave a partial result.
    const Variant expected = row.error == 0 ? row.expected : Variant();

    const Converted<Variant> changed = changeType(row.source, row.target);
    EXPECT_EQ(changed.error, row.error);
    EXPECT_EQ(changed.value, expected);

    if (const auto typed = viaTypedFunction(row.source, row.target)) {
        EXPECT_EQ(typed->error, row.error);
        EXPECT_EQ(typed->value, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ConversionBoundary, ::testing::ValuesIn(testing::conversionRows()));

TEST(Conversion, ReadsWhatTheReferenceHoldsAtTheTimeOfTheConversion) {
    std::int32_t counter = 41;
    // The variant keeps the address and not the value, so counter must live as long as ref is
    // used.
    const Variant ref = Variant::refI4(&counter);
    EXPECT_EQ(toInteger(ref).value, 41);
    counter = 40000;
    // The same variant now reads 40000, above the 32767 an Integer can hold, while as text it
    // still converts.
    EXPECT_EQ(toInteger(ref).error, err::Overflow);
    EXPECT_EQ(toText(ref).value, "40000");
}

struct FormatRow {
    double value;
    const char* asDouble;
    const char* asSingle;  // the value as a Single; nullptr where it does not fit one
};

// GoogleTest finds this by its name and parameter type and shows the number's text in its messages
// instead of the raw bytes of the row.
void PrintTo(const FormatRow& row, std::ostream* os) {
    *os << row.asDouble;
}

class NumberText : public ::testing::TestWithParam<FormatRow> {};

TEST_P(NumberText, KeepsFifteenOrSevenSignificantDigitsWithoutTrailingZeros) {
    const FormatRow& row = GetParam();
    EXPECT_EQ(formatDouble(row.value), row.asDouble);
    // Rows such as 1E+100 lie outside the range of a Single and have no text to compare with, so
    // they are checked as Double only.
    if (row.asSingle) {
        EXPECT_EQ(formatSingle(static_cast<float>(row.value)), row.asSingle);
    }
}

// Digits are rounded first, to 15 for a Double and 7 for a Single, and the form is chosen
// afterwards: 999999999999999.4 stays plain, while .6 rounds up to 1E+15. Exponent form starts
// where the whole part needs more digits than that, so 10000000 is plain as a Double but 1E+07 as
// a Single, and below 0.0001. The exponent has at least two digits. Rounding also hides binary
// noise, so 0.1 + 0.2 reads 0.3, and negative zero loses its sign.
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
