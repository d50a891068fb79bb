#include "platform/automation/conversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

#include "platform/automation/failure.h"
#include "platform/text/blanks.h"
#include "platform/text/hex.h"
#include "platform/text/letter_case.h"

namespace cab {
namespace {

template <class T>
Converted<T> failure(std::int32_t error) {
    return {T{}, error};
}

// Rounds exactly, whatever the floating-point environment's rounding mode is.
double roundHalfToEven(double x) {
    const double below = std::floor(x);
    const double fraction = x - below;
    if (fraction < 0.5) return below;
    if (fraction > 0.5) return below + 1;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

template <std::integral Int>
Converted<Int> inRange(double whole) {
    if (whole < static_cast<double>(std::numeric_limits<Int>::min()) ||
        whole > static_cast<double>(std::numeric_limits<Int>::max()))
        return failure<Int>(err::Overflow);
    return {static_cast<Int>(whole), 0};
}

// Doubles from here up round to infinity as a Single; everything below rounds to at most the largest
// Single, so a Single's own printed maximum (3.4028235E+38) still converts.
constexpr double kSingleOverflow = 0x1.ffffffp127;

Converted<float> fitsSingle(double x) {
    if (std::fabs(x) >= kSingleOverflow) return failure<float>(err::Overflow);
    return {static_cast<float>(x), 0};
}

// An automation value cannot be NaN or infinite, so one that arrives is reported as an overflow.
template <class T>
Converted<T> fromReal(double x) {
    if (!std::isfinite(x)) return failure<T>(err::Overflow);
    if constexpr (std::integral<T>) {
        return inRange<T>(roundHalfToEven(x));
    } else if constexpr (std::same_as<T, float>) {
        return fitsSingle(x);
    } else {
        return {x, 0};
    }
}

template <class T>
Converted<T> fromWhole(std::int64_t x) {
    if constexpr (std::integral<T>) {
        return inRange<T>(static_cast<double>(x));
    } else {
        return {static_cast<T>(x), 0};
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// &H hex and &O octal hold a bit pattern: one that fits 16 bits is an Integer (&HFFFF is -1), one
// that fits 32 bits a Long (&HFFFFFFFF is -1), anything longer overflows. No sign, no fraction.
Converted<double> bitsFromText(std::string_view digits, unsigned radix) {
    if (digits.empty()) return failure<double>(err::TypeMismatch);
    std::uint64_t bits = 0;
    bool tooLong = false;
    for (char c : digits) {
        const int d = hexDigitValue(c);
        if (d < 0 || static_cast<unsigned>(d) >= radix) return failure<double>(err::TypeMismatch);
        bits = bits * radix + static_cast<unsigned>(d);
        if (bits > 0xFFFFFFFFu) {
            tooLong = true;
            bits = 0;  // keep reading so that a bad digit further on is still a mismatch
        }
    }
    if (tooLong) return failure<double>(err::Overflow);
    if (bits <= 0xFFFFu) return {static_cast<double>(static_cast<std::int16_t>(bits)), 0};
    return {static_cast<double>(static_cast<std::int32_t>(bits)), 0};
}

std::size_t skipDigits(std::string_view s, std::size_t i) {
    while (i < s.size() && isDigit(s[i])) ++i;
    return i;
}

// The power of ten of the first significant digit of a checked decimal text, for telling a number
// too large for a double from one too small (which becomes zero) when the parse reports the range.
long decimalOrder(std::string_view unsignedText) {
    const std::size_t e = unsignedText.find_first_of("eE");
    const std::string_view mantissa = unsignedText.substr(0, e);
    long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = unsignedText.substr(e + 1);
        const bool negative = digits.front() == '-';
        if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
        for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 100000L);
        if (negative) exponent = -exponent;
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_not_of("0.");
    if (first == std::string_view::npos) return 0;
    const long lead =
        first < point ? static_cast<long>(point - first) - 1 : -static_cast<long>(first - point);
    return lead + exponent;
}

// digits [. digits] [e|E [+|-] digits], with at least one mantissa digit.
Converted<double> unsignedFromText(std::string_view s) {
    std::size_t i = skipDigits(s, 0);
    std::size_t mantissaDigits = i;
    if (i < s.size() && s[i] == '.') {
        const std::size_t afterPoint = i + 1;
        i = skipDigits(s, afterPoint);
        mantissaDigits += i - afterPoint;
    }
    if (mantissaDigits == 0) return failure<double>(err::TypeMismatch);
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const std::size_t exponentBegin = i;
        i = skipDigits(s, i);
        if (i == exponentBegin) return failure<double>(err::TypeMismatch);
    }
    if (i != s.size()) return failure<double>(err::TypeMismatch);

    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        if (decimalOrder(s) > 0) return failure<double>(err::Overflow);
        value = 0;
    } else if (ec != std::errc{} || end != s.data() + s.size()) {
        return failure<double>(err::TypeMismatch);
    }
    return {value, 0};
}

// What the system's number reading skips around a number and its sign: spaces, tabs, line ends,
// vertical tabs and form feeds.
constexpr std::string_view NumberBlanks = " \t\n\v\f\r";

// Text as automation reads a number: decimal, &H hex or &O octal between blanks. A decimal takes one
// sign at most: in front, at the end, or parentheses round it for a negative one, with blanks between
// sign and number allowed. Thousands separators and comma decimals are not accepted, so the text is
// read the same whatever the locale.
Converted<double> numberFromText(std::string_view text) {
    std::string_view s = trimmed(text, NumberBlanks);
    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h') return bitsFromText(s.substr(2), 16);
        if (s[1] == 'O' || s[1] == 'o') return bitsFromText(s.substr(2), 8);
    }
    bool negative = false;
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        negative = true;
        s = trimmed(s.substr(1, s.size() - 2), NumberBlanks);
    } else if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s = trimmed(s.substr(1), NumberBlanks);
    } else if (!s.empty() && (s.back() == '+' || s.back() == '-')) {
        negative = s.back() == '-';
        s = trimmed(s.substr(0, s.size() - 1), NumberBlanks);
    }
    const Converted<double> n = unsignedFromText(s);
    if (!n.ok() || !negative) return n;
    return {-n.value, 0};
}

template <class T>
Converted<T> fromText(std::string_view text) {
    const Converted<double> n = numberFromText(text);
    if (!n.ok()) return failure<T>(n.error);
    return fromReal<T>(n.value);
}

template <class T>
Converted<T> toNumber(const Variant& v) {
    switch (v.baseType()) {
        case vt::Empty:
            return {T{}, 0};
        case vt::I2:
            return fromWhole<T>(v.i2());
        case vt::I4:
            return fromWhole<T>(v.i4());
        case vt::UI1:
            return fromWhole<T>(v.ui1());
        case vt::Bool:
            // True has every bit set: -1 in the signed types, 255 in a Byte, as automation converts it.
            if constexpr (std::is_same_v<T, std::uint8_t>) return {v.boolValue() ? T{255} : T{0}, 0};
            return fromWhole<T>(v.boolValue() ? -1 : 0);
        case vt::R4:
            return fromReal<T>(v.r4());
        case vt::R8:
            return fromReal<T>(v.r8());
        case vt::Bstr:
            return fromText<T>(v.text());
        default:
            return failure<T>(err::TypeMismatch);
    }
}

// The words stand alone, without blanks; "#TRUE#" and "#FALSE#" are how a file written by the
// language holds a Boolean.
Converted<bool> booleanFromText(std::string_view text) {
    if (equalIgnoringAsciiCase(text, "true") || text == "#TRUE#") return {true, 0};
    if (equalIgnoringAsciiCase(text, "false") || text == "#FALSE#") return {false, 0};
    const Converted<double> n = numberFromText(text);
    if (!n.ok()) return failure<bool>(n.error);
    return {n.value != 0, 0};
}

Converted<bool> booleanFromReal(double x) {
    if (!std::isfinite(x)) return failure<bool>(err::Overflow);
    return {x != 0, 0};
}

template <class T>
Converted<std::string> textFromReal(T x, std::string (*format)(T)) {
    if (!std::isfinite(x)) return failure<std::string>(err::Overflow);
    return {format(x), 0};
}

// `scientific` is to_chars' scientific form with `precision` significant digits: [-]d.ddde[+|-]xx.
// Like %G: fixed notation while the exponent is in [-4, precision), trailing zeros dropped.
std::string significantDigits(std::string_view scientific, int precision) {
    std::string out;
    if (scientific.front() == '-') {
        out += '-';
        scientific.remove_prefix(1);
    }
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, e))
        if (c != '.') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string_view exponentText = scientific.substr(e + 1);
    if (exponentText.front() == '+') exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

    const int count = static_cast<int>(digits.size());
    if (exponent < -4 || exponent >= precision) {
        out += digits[0];
        if (count > 1) out += "." + digits.substr(1);
        out += exponent < 0 ? "E-" : "E+";
        const int magnitude = std::abs(exponent);
        if (magnitude < 10) out += '0';
        out += std::to_string(magnitude);
    } else if (exponent < 0) {
        out += "0." + std::string(static_cast<std::size_t>(-exponent) - 1, '0') + digits;
    } else if (count <= exponent + 1) {
        out += digits + std::string(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
    } else {
        out += digits.substr(0, static_cast<std::size_t>(exponent) + 1) + "." +
               digits.substr(static_cast<std::size_t>(exponent) + 1);
    }
    return out;
}

template <std::floating_point T>
std::string formatReal(T v, int precision) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
    if (v == 0) return "0";  // also -0
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision - 1);
    return significantDigits(std::string_view(buf, static_cast<std::size_t>(result.ptr - buf)), precision);
}

template <class T, class Make>
Converted<Variant> asVariant(const Converted<T>& c, Make make) {
    if (!c.ok()) return failure<Variant>(c.error);
    return {make(c.value), 0};
}

}  // namespace

Converted<bool> toBoolean(const Variant& v) {
    switch (v.baseType()) {
        case vt::Empty:
            return {false, 0};
        case vt::I2:
            return {v.i2() != 0, 0};
        case vt::I4:
            return {v.i4() != 0, 0};
        case vt::UI1:
            return {v.ui1() != 0, 0};
        case vt::Bool:
            return {v.boolValue() != 0, 0};
        case vt::R4:
            return booleanFromReal(v.r4());
        case vt::R8:
            return booleanFromReal(v.r8());
        case vt::Bstr:
            return booleanFromText(v.text());
        default:
            return failure<bool>(err::TypeMismatch);
    }
}

Converted<std::uint8_t> toByte(const Variant& v) {
    return toNumber<std::uint8_t>(v);
}
Converted<std::int16_t> toInteger(const Variant& v) {
    return toNumber<std::int16_t>(v);
}
Converted<std::int32_t> toLong(const Variant& v) {
    return toNumber<std::int32_t>(v);
}
Converted<float> toSingle(const Variant& v) {
    return toNumber<float>(v);
}
Converted<double> toDouble(const Variant& v) {
    return toNumber<double>(v);
}

Converted<std::string> toText(const Variant& v) {
    switch (v.baseType()) {
        case vt::Empty:
            return {std::string(), 0};
        case vt::Null:
            return failure<std::string>(err::InvalidUseOfNull);
        case vt::I2:
            return {std::to_string(v.i2()), 0};
        case vt::I4:
            return {std::to_string(v.i4()), 0};
        case vt::UI1:
            return {std::to_string(v.ui1()), 0};
        case vt::Bool:
            return {v.boolValue() ? "True" : "False", 0};
        case vt::R4:
            return textFromReal(v.r4(), formatSingle);
        case vt::R8:
            return textFromReal(v.r8(), formatDouble);
        case vt::Bstr:
            return {v.text(), 0};
        default:
            return failure<std::string>(err::TypeMismatch);
    }
}

Converted<Variant> changeType(const Variant& v, VarType target) {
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
            return asVariant(toText(v), [](std::string x) { return Variant::text(std::move(x)); });
        default:
            return failure<Variant>(err::TypeMismatch);
    }
}

std::string formatDouble(double v) {
    return formatReal(v, 15);
}
std::string formatSingle(float v) {
    return formatReal(v, 7);
}

}  // namespace cab
