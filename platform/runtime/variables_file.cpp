/*
 * Reads typed variable definitions from text and turns each line into a name, a Variant and its
 * line number. readVariablesFile loads the bytes and hands them to parseVariables, which splits
 * lines into words and passes the type and value to parseTypedValue; the small helpers above do
 * the strict conversions. Problems travel back as values: a helper returns nullopt,
 * parseTypedValue adds the reason, and parseVariables adds file and line. The first problem ends
 * the parse, so a result holds either definitions or an error.
 */
#include "platform/runtime/variables_file.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "platform/text/blanks.h"

namespace cab::rt {
namespace {

// A line's blanks, and the CR of a line that ended in CR LF.
std::string_view trim(std::string_view s) {
    return trimmed(s, " \t\r");
}

// Takes the next word off the front of `s` and leaves the rest, so successive calls walk along a
// line. With nothing but blanks left it returns an empty view, which parseVariables reads as a
// missing name or type. The word points into the caller's text and is no copy.
std::string_view nextWord(std::string_view& s) {
    s = trim(s);
    std::size_t end = s.find_first_of(" \t");
    if (end == std::string_view::npos) end = s.size();
    std::string_view word = s.substr(0, end);
    s.remove_prefix(end);
    return word;
}

template <class T>
std::optional<T> integerIn(std::string_view text) {
    // Parsing into a wide type first lets one range check serve the three integer types: "300" is
    // read as 300 and then refused for UI1. The whole text must be digits with an optional minus,
    // so "12x", "+5" and an empty text fail.
    long long v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(v);
}

std::optional<double> realIn(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // strtod needs a terminated string, which a view does not promise.
    const std::string s(text);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The end test refuses trailing characters such as "1.5mm"; the finite test refuses "inf",
    // "nan" and numbers too large for a double, which strtod returns as infinity.
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<std::string> quotedText(std::string_view text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            // A backslash just before the last quote would escape that quote and leave the text
            // open: in "a\" the backslash is at index 2 of 4 characters, 2 + 2 >= 4, so the text
            // is refused.
            if (i + 2 >= text.size()) return std::nullopt;
            c = text[++i];
            if (c != '"' && c != '\\') return std::nullopt;
        } else if (c == '"') {
            return std::nullopt;
        }
        out += c;
    }
    return out;
}

}  // namespace

std::string VariablesFileError::toString() const {
    std::string s = file;
    if (line > 0) s += ":" + std::to_string(line);
    return s + ": " + message;
}

std::optional<Variant> parseTypedValue(std::string_view type, std::string_view text, std::string& why) {
    text = trim(text);
    auto fail = [&](std::string m) -> std::optional<Variant> {
        why = std::move(m);
        return std::nullopt;
    };
    if (type == "I2") {
        if (auto v = integerIn<std::int16_t>(text)) return Variant::i2(*v);
        return fail("'" + std::string(text) + "' is no 16-bit integer");
    }
    if (type == "I4") {
        if (auto v = integerIn<std::int32_t>(text)) return Variant::i4(*v);
        return fail("'" + std::string(text) + "' is no 32-bit integer");
    }
    if (type == "UI1") {
        if (auto v = integerIn<std::uint8_t>(text)) return Variant::ui1(*v);
        return fail("'" + std::string(text) + "' is no byte (0 to 255)");
    }
    if (type == "BOOL") {
        if (text == "TRUE" || text == "-1") return Variant::boolean(true);
        if (text == "FALSE" || text == "0") return Variant::boolean(false);
        return fail("'" + std::string(text) + "' is no Boolean (TRUE, FALSE, -1 or 0)");
    }
    if (type == "R4" || type == "R8") {
        auto v = realIn(text);
        if (!v) return fail("'" + std::string(text) + "' is no number");
        if (type == "R8") return Variant::r8(*v);
        // Checked before the cast, since a double beyond the float range has no defined
        // conversion; 1e39 is refused as R4 but accepted as R8.
        if (std::fabs(*v) > std::numeric_limits<float>::max())
            return fail("'" + std::string(text) + "' is out of range");
        return Variant::r4(static_cast<float>(*v));
    }
    if (type == "BSTR") {
        if (!text.empty() && text.front() == '"') {
            if (auto s = quotedText(text)) return Variant::text(*s);
            return fail("badly quoted text " + std::string(text));
        }
        // An empty text passes this test and gives an empty BSTR, which is why parseVariables lets
        // a BSTR line go without a value.
        if (text.find_first_of(" \t") != std::string_view::npos)
            return fail("text with blanks must be quoted");
        return Variant::text(std::string(text));
    }
    return fail("unknown type '" + std::string(type) + "' (I2, I4, UI1, BOOL, R4, R8, BSTR)");
}

const char* fileTypeName(VarType type) {
    switch (type) {
        case vt::I2:
            return "I2";
        case vt::I4:
            return "I4";
        case vt::UI1:
            return "UI1";
        case vt::Bool:
            return "BOOL";
        case vt::R4:
            return "R4";
        case vt::R8:
            return "R8";
        case vt::Bstr:
            return "BSTR";
        default:
            return nullptr;
    }
}

VariablesFile parseVariables(std::string_view text, const std::string& fileName) {
    VariablesFile out;
    std::set<std::string, std::less<>> seen;
    int lineNo = 0;
    while (!text.empty()) {
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++lineNo;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        line = trim(line);
        // A # starts a comment just at the head of a line; after a value it belongs to the value.
        if (line.empty() || line.front() == '#') continue;
        const std::string_view name = nextWord(line);
        const std::string_view type = nextWord(line);
        const std::string_view value = trim(line);
        auto error = [&](std::string message) {
            // Drops what was read so far, so that a caller cannot work with half a file.
            out.variables.clear();
            out.error = VariablesFileError{fileName, lineNo, std::move(message)};
        };
        if (type.empty()) {
            error("expected: name type value");
            return out;
        }
        if (value.empty() && type != "BSTR") {
            error("missing value for " + std::string(name));
            return out;
        }
        std::string why;
        auto v = parseTypedValue(type, value, why);
        if (!v) {
            error(std::string(name) + ": " + why);
            return out;
        }
        if (!seen.insert(std::string(name)).second) {
            error(std::string(name) + " is defined twice");
            return out;
        }
        out.variables.push_back(VariableDefinition{std::string(name), std::move(*v), lineNo});
    }
    return out;
}

VariablesFile readVariablesFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    VariablesFile out;
    if (!in) {
        out.error = VariablesFileError{path.string(), 0, "cannot be read"};
        return out;
    }
    // One byte more than the limit is enough to tell a file of exactly 16777216 bytes, which is
    // accepted, from a larger one, without reading the rest.
    std::string bytes(MaxVariablesFileBytes + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > MaxVariablesFileBytes) {
        out.error = VariablesFileError{path.string(), 0, "larger than 16 MiB"};
        return out;
    }
    return parseVariables(bytes, path.string());
}

}  // namespace cab::rt
