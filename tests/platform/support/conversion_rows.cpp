/*
 * Builds the table of value conversions that tests compare the page's converter with. A row holds
 * a source, a target type and either the expected value or an error number. Where the system's own
 * conversion differs, the row also carries that result and a sentence giving the reason. Small
 * makers keep the table readable: to and fails create a row, and the system functions wrap one to
 * add the difference. By-reference rows point at variables in this file, and a printer lets a
 * failing row describe itself.
 */
#include "tests/platform/support/conversion_rows.h"

#include <limits>
#include <string>
#include <utility>

#include "platform/automation/failure.h"
#include "tests/platform/support/named_object.h"
#include "tests/platform/support/variant_print.h"

namespace cab::testing {
namespace {

// These short makers fix the exact type of each source and result. That matters because a row for
// I2(1) and one for I4(1) test different conversions although the number is the same.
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
// Each call makes a new object, so two calls give two different objects even though the name is
// equal.
Variant Object() {
    return Variant::dispatch(makeRef<NamedObject>("Font"));
}

// NaN compares unequal to itself, so a check of the system's NaN result needs more than a plain
// comparison of doubles.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
// Widening a float to a double is exact, so R8(SingleMax) lies precisely on the limit and must
// still convert, while 3.5e38 is beyond it and must overflow.
constexpr float SingleMax = std::numeric_limits<float>::max();

// Out-of-range numbers give this, and so do NaN and the infinities, even for a Double or Boolean
// target. Text that is a well-formed number but too large, such as 1e309, counts as overflow too,
// not as a mismatch.
constexpr std::int32_t Overflow = err::Overflow;
constexpr std::int32_t Mismatch = err::TypeMismatch;
// Raised for one pair only, Null to String; Null to the other six value types is a mismatch.
constexpr std::int32_t NullUse = err::InvalidUseOfNull;
// DISP_E_BADVARTYPE as the page's one choke point numbers it: the HRESULT itself.
constexpr std::int32_t BadVarType = static_cast<std::int32_t>(0x80020008u);
// Serves as a target and as a type tag for the system's result. No Variant of this type is built
// here, so its value travels as a Double.
constexpr VarType Date = 7;

// The callers' storage behind the by-reference rows.
std::int16_t i2Storage = 300;
// One below the smallest Integer: overflow as I2, exact as R8. Rows keep the address of such a
// variable, not a copy, so it needs static lifetime, and changing a value here changes the rows
// that point at it.
std::int32_t i4Storage = -32769;
// Exactly between 2 and 3, so as an Integer it goes to the even neighbour, 2.
double r8Storage = 2.5;
// Outer blanks are skipped and the 16-bit pattern applies, so this converts to the Integer -32768
// through the reference, as the same text does by value.
std::string textStorage = " &H8000 ";
// As a Byte this gives 255 and not 1: true has all bits set, which reads as -1 in a signed type
// and as 255 in an unsigned one.
VariantBool boolStorage = VariantTrue;
std::uint8_t ui1Storage = 255;
// Stays unset, so its row tests a valid reference to an object variable that holds nothing.
Ref<Dispatch> dispatchStorage;

// Error 0 marks success. The empty last field means that no differing system result is recorded
// for the row.
ConversionRow to(Variant source, VarType target, Variant expected) {
    return {std::move(source), target, std::move(expected), 0, std::nullopt};
}
// The expected value stays a default Variant, which looks the same as an expected Empty. Code that
// uses a row must therefore look at error before expected.
ConversionRow fails(Variant source, VarType target, std::int32_t error) {
    return {std::move(source), target, {}, error, std::nullopt};
}

// A row where the system converts otherwise, kept with the reason.
ConversionRow systemGives(ConversionRow row, Variant value, const char* why) {
    // The page's own expectation is left as it was; only the system's side is filled in. The two
    // zeros stand for no error and no special result type.
    row.system = SystemResult{std::move(value), 0, 0, why};
    return row;
}
ConversionRow systemFails(ConversionRow row, std::int32_t error, const char* why) {
    // Fits two situations: both sides fail with different numbers, as with Null to String (94 and
    // 13), or the system alone fails, as with the text of the largest Double.
    row.system = SystemResult{{}, error, 0, why};
    return row;
}
// The system's result is of a type the page has no value of: here it is given as a Double.
ConversionRow systemGivesDate(ConversionRow row, double serial, const char* why) {
    // The third field names the type the system really returns, while the value carries the serial
    // as a Double. The Integer 1 converted to a Date is thus recorded as 1.0 with the type Date.
    row.system = SystemResult{Variant::r8(serial), 0, Date, why};
    return row;
}

// The value decides, not the number of digits: &H0000FFFF still fits 16 bits and reads as -1,
// while &H10000 does not and reads as 65536. For an Integer target both sides agree, so &H8000
// needs a note only where the target is wider: -32768 here and 32768 from the system for a Long.
// Text of 32 bits wraps in the same way, so &HFFFFFFFF is -1 as a Long.
const char* const BitPattern =
    "the language reads &H and &O text that fits 16 bits as an Integer's bit pattern, as it reads "
    "such a literal; the system reads the digits as a number without a sign";
// Needed only where the system gives a value. Infinity to Long, Byte or Single overflows on both
// sides, so those rows stand without a note.
const char* const NoNaN =
    "the language holds no NaN or infinity (its arithmetic raises 6 before one exists), so the page "
    "refuses one; the system lets it through";
// The exponent and the position of the point count together. 0.001e311 is 1e308 and converts,
// while 0.01e311 is 1e309 and overflows. At the small end 1000e-326 is 1e-323, still a Double, and
// 1000e-330 becomes zero without an error.
const char* const Nearest =
    "the page reads the Double nearest to the text; the system's reading of the largest exponents "
    "rounds twice and comes out short";
// Grouped thousands are refused for the same reason, so \"1,000\" is a mismatch even though its
// digits look harmless.
const char* const Comma =
    "a comma groups thousands in one locale and marks the decimals in another (\"1,5\" is 15 in the "
    "invariant and US locales, 1.5 on a German station): the page refuses it rather than read a value "
    "ten times off";
// A single sign may stand in front, at the end or as parentheses, so -1, 1- and (1) all give -1.
// The note is for mixes the system accepts; -1- and --1 fail on both sides.
const char* const TwoSigns =
    "the system reads any mix of signs as one minus, so (-1), -(1), +-1 and 1-- are all -1; the "
    "page refuses a number with two signs";
// Covers a sign at either end, -&H1 and &H1-. A sign between the prefix and the digits, &H-1, is a
// mismatch on both sides.
const char* const SignedBits = "the system drops a sign on &H text (-&H1 reads 1); the page refuses it";
// Applies to by-reference Booleans as well, because they convert as the value they point at.
const char* const BooleanText =
    "the language's text of a Boolean is True or False; the system gives -1 and 0 (its words need "
    "VARIANT_ALPHABOOL)";
const char* const NullText =
    "assigning Null to a String raises 94 in the language, invalid use of Null; the system's "
    "mismatch reads 13";
// Two rows use this, an unset object passed by value and one reached through a reference. A set
// object needs no note.
const char* const UnsetObject =
    "an unset object is a value that does not convert, 13, like a set one; the system answers "
    "DISP_E_BADVARTYPE, which names no run-time error";
// The seven are UI1, I2, I4, R4, R8, Bool and Bstr. A by-reference type is refused as a target
// too, even when its base type is one of them.
const char* const NoSuchVariable =
    "the page converts to its seven value types only: none of its variables is Empty, Null, an "
    "object or a Date, so it refuses the others that the system converts to";

}  // namespace

// GoogleTest finds this function by its name and the row's namespace, so both have to stay as they
// are; otherwise a failing row is printed as raw bytes. The system's differing result is not part
// of the text.
void PrintTo(const ConversionRow& row, std::ostream* os) {
    PrintTo(row.source, os);
    *os << " to " << varTypeName(row.target) << ": ";
    // The error decides what is shown, since a failing row's expected value is just an empty
    // placeholder.
    if (row.error == 0)
        PrintTo(row.expected, os);
    else
        *os << "error " << row.error;
}

// Rows sit mostly in pairs on either side of a limit, so a new rule should bring both. Numbers
// round half to even before the range is checked: 254.5 becomes 254 and fits a Byte, 255.5 becomes
// 256 and overflows, -0.5 becomes 0 and -0.6 becomes -1, which overflows. A Boolean target skips
// rounding, so 0.4 is true. True and False convert from text only to a Boolean, in any letter case
// but without blanks around them, while numeric text may have blanks. Each call builds a new list,
// but the by-reference rows share the variables above.
std::vector<ConversionRow> conversionRows() {
    // Held in a variable because one row has the same object as its source and as the system's
    // result. Two calls of Object() would put different objects there.
    const Variant font = Object();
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
        systemGives(to(Text("&H8000"), vt::I4, I4(-32768)), I4(32768), BitPattern),
        systemGives(to(Text("&H0000FFFF"), vt::I4, I4(-1)), I4(65535), BitPattern),
        to(Text("&H10000"), vt::I4, I4(65536)),
        to(Text("&H7FFFFFFF"), vt::I4, I4(2147483647)),
        to(Text("&H80000000"), vt::I4, I4(std::numeric_limits<std::int32_t>::min())),
        to(Text("&hffffffff"), vt::I4, I4(-1)),
        fails(Text("&H100000000"), vt::I4, Overflow),
        to(Text("&O17"), vt::I2, I2(15)),
        to(Text("&o177777"), vt::I2, I2(-1)),
        to(Text("&O100000"), vt::I2, I2(-32768)),
        systemGives(to(Text("&O100000"), vt::I4, I4(-32768)), I4(32768), BitPattern),
        to(Text("&O37777777777"), vt::I4, I4(-1)),
        fails(Text("&O40000000000"), vt::I4, Overflow),
        fails(Text("&O777777"), vt::I2, Overflow),
        fails(Text("&O8"), vt::I2, Mismatch),

        // NaN and infinities are not values automation holds.
        systemGives(fails(R8(NaN), vt::I2, Overflow), I2(-1), NoNaN),
        fails(R8(Inf), vt::I4, Overflow),
        fails(R8(-Inf), vt::UI1, Overflow),
        fails(R8(Inf), vt::R4, Overflow),
        systemGives(fails(R8(NaN), vt::R8, Overflow), R8(NaN), NoNaN),
        systemGives(fails(R4(std::numeric_limits<float>::infinity()), vt::R8, Overflow), R8(Inf), NoNaN),
        systemGives(fails(R8(NaN), vt::Bool, Overflow), Bool(true), NoNaN),
        systemGives(fails(R8(-Inf), vt::Bstr, Overflow), Text("-INF"), NoNaN),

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
        to(Text("\r\n12\f"), vt::I2, I2(12)),
        to(Text("\v1"), vt::R8, R8(1)),

        // One sign: in front, at the end, or parentheses for a negative number.
        to(Text("- 1"), vt::R8, R8(-1)),
        to(Text("+ 7"), vt::I2, I2(7)),
        to(Text("-\t.5"), vt::R8, R8(-0.5)),
        to(Text("1-"), vt::I4, I4(-1)),
        to(Text("1.5 -"), vt::I2, I2(-2)),
        to(Text("1e2-"), vt::R8, R8(-100)),
        to(Text("2+"), vt::UI1, UI1(2)),
        to(Text("0-"), vt::R8, R8(-0.0)),
        to(Text("(1)"), vt::I2, I2(-1)),
        to(Text(" ( 2.5 ) "), vt::R8, R8(-2.5)),
        to(Text("(1e2)"), vt::I4, I4(-100)),
        fails(Text("(1"), vt::R8, Mismatch),
        fails(Text("1)"), vt::R8, Mismatch),
        fails(Text("()"), vt::R8, Mismatch),
        fails(Text("-1-"), vt::R8, Mismatch),
        systemGives(fails(Text("+-1"), vt::R8, Mismatch), R8(-1), TwoSigns),
        systemGives(fails(Text("(-1)"), vt::I2, Mismatch), I2(-1), TwoSigns),
        systemGives(fails(Text("-(1)"), vt::I2, Mismatch), I2(-1), TwoSigns),
        systemGives(fails(Text("1--"), vt::I4, Mismatch), I4(-1), TwoSigns),
        systemGives(to(Text("&H8000"), vt::R8, R8(-32768)), R8(32768), BitPattern),
        systemFails(to(Text("1.7976931348623157e308"), vt::R8, R8(std::numeric_limits<double>::max())),
                    Overflow, Nearest),
        fails(Text("1e309"), vt::R8, Overflow),
        fails(Text("-1e309"), vt::R8, Overflow),
        fails(Text("0.01e311"), vt::R8, Overflow),
        systemGives(to(Text("0.001e311"), vt::R8, R8(1e308)), R8(9.9999999999999981e307), Nearest),
        to(Text("1e-400"), vt::R8, R8(0)),
        to(Text("1000e-330"), vt::R8, R8(0)),
        to(Text("1000e-326"), vt::R8, R8(1e-323)),

        // Text that is not a number.
        fails(Text(""), vt::R8, Mismatch),
        fails(Text("   "), vt::I2, Mismatch),
        fails(Text("\t"), vt::UI1, Mismatch),
        fails(Text("12abc"), vt::I4, Mismatch),
        systemGives(fails(Text("1,5"), vt::R8, Mismatch), R8(15), Comma),
        systemGives(fails(Text("1,000"), vt::I4, Mismatch), I4(1000), Comma),
        fails(Text("1.2.3"), vt::R8, Mismatch),
        fails(Text("--1"), vt::R8, Mismatch),
        fails(Text("1 2"), vt::R8, Mismatch),
        fails(Text("1 000"), vt::I4, Mismatch),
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
        systemGives(fails(Text("-&H1"), vt::I4, Mismatch), I4(1), SignedBits),
        systemGives(fails(Text("&H1-"), vt::I4, Mismatch), I4(1), SignedBits),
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
        to(Text("tRuE"), vt::Bool, Bool(true)),
        fails(Text("  tRuE\t"), vt::Bool, Mismatch),
        fails(Text("False "), vt::Bool, Mismatch),
        to(Text("#TRUE#"), vt::Bool, Bool(true)),
        to(Text("#FALSE#"), vt::Bool, Bool(false)),
        fails(Text("#true#"), vt::Bool, Mismatch),
        fails(Text("#TRUE#"), vt::I2, Mismatch),
        to(Text(" 2 "), vt::Bool, Bool(true)),
        to(Text("(1)"), vt::Bool, Bool(true)),
        to(Text("0-"), vt::Bool, Bool(false)),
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
        systemGives(to(Bool(true), vt::Bstr, Text("True")), Text("-1"), BooleanText),
        systemGives(to(Bool(false), vt::Bstr, Text("False")), Text("0"), BooleanText),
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
        systemFails(fails(Variant::null(), vt::Bstr, NullUse), Mismatch, NullText),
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
        systemFails(fails(Variant::dispatch(nullptr), vt::R8, Mismatch), BadVarType, UnsetObject),

        // By-reference sources convert as the value they reference.
        fails(Variant::refI2(&i2Storage), vt::UI1, Overflow),
        to(Variant::refI2(&i2Storage), vt::Bstr, Text("300")),
        fails(Variant::refI4(&i4Storage), vt::I2, Overflow),
        to(Variant::refI4(&i4Storage), vt::R8, R8(-32769)),
        to(Variant::refR8(&r8Storage), vt::I2, I2(2)),
        to(Variant::refText(&textStorage), vt::I2, I2(-32768)),
        to(Variant::refBool(&boolStorage), vt::UI1, UI1(255)),
        systemGives(to(Variant::refBool(&boolStorage), vt::Bstr, Text("True")), Text("-1"), BooleanText),
        to(Variant::refUI1(&ui1Storage), vt::I4, I4(255)),
        systemFails(fails(Variant::refDispatch(&dispatchStorage), vt::I4, Mismatch), BadVarType, UnsetObject),

        // Targets other than the seven by-value ones.
        systemGives(fails(I2(1), vt::Empty, Mismatch), Variant(), NoSuchVariable),
        systemGives(fails(I2(1), vt::Null, Mismatch), Variant::null(), NoSuchVariable),
        systemGives(fails(font, vt::Dispatch, Mismatch), font, NoSuchVariable),
        fails(I2(1), vt::I2 | vt::ByRef, Mismatch),
        systemGivesDate(fails(I2(1), Date, Mismatch), 1.0, NoSuchVariable),
    };
}

}  // namespace cab::testing
