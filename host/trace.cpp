/*
 * Turns trace records and error reports into lines of text or JSON. TraceWriter appends each item
 * to one reused buffer in the chosen format, and flush sends it out with its newline; traceText,
 * traceJson and reportJson use the same builders but return the line without one. TextLine and
 * JsonLine are visitors that pick the layout by record type. The JSON is put together by hand,
 * member by member, with the JSON library called just for strings and doubles the short paths do
 * not cover, so commas and braces are each function's own duty.
 */
#include "host/trace.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/automation/vartype.h"

namespace cab::host {
namespace {

// Well-formed UTF-8 as the JSON library decodes it: no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool wellFormedUtf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        // The range of the second byte depends on the first: E0 and F0 raise its lower end to shut
        // out overlong forms, ED lowers its upper end to shut out surrogates, and F4 does so to
        // stay within U+10FFFF. Later bytes are 80 to BF whatever the first.
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            // 80 to BF cannot start a character, C0 and C1 would start overlong forms, and F5
            // upward lies beyond Unicode.
            return false;
        }
        // A sequence cut off by the end of the string is ill-formed; the test also keeps the loop
        // below within it.
        if (n - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

// A JSON string as the JSON library writes it (UTF-8 kept, ill-formed bytes replaced): the common
// case is copied, anything that needs escaping goes through the library.
void appendString(std::string& out, std::string_view s) {
    // Control characters, quotes and backslashes are what JSON must escape, so their absence,
    // together with valid UTF-8, allows a plain copy.
    bool plain = true;
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == '"' || c == '\\') {
            plain = false;
            break;
        }
    }
    if (plain && wellFormedUtf8(s)) {
        out += '"';
        out.append(s);
        out += '"';
        return;
    }
    // The replace handler matters: with the library's default, dump throws on ill-formed UTF-8.
    out += nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void appendInteger(std::string& out, std::int64_t v) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters; to_chars writes no
    // terminator, hence the length taken from `end`.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    out.append(buffer, end);
}

// A double as the JSON library writes one: a whole number keeps its ".0".
void appendDouble(std::string& out, double v) {
    // The short path takes 12.0 and writes "12.0". Below 1e15 the cast to integer is exact; minus
    // zero is left to the library because the cast would lose its sign, and infinities and NaN
    // because JSON has no number for them, which the library writes as null.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15 && !(v == 0 && std::signbit(v))) {
        appendInteger(out, static_cast<std::int64_t>(v));
        out += ".0";
        return;
    }
    out += nlohmann::json(v).dump();
}

void appendBool(std::string& out, bool v) {
    out += v ? "true" : "false";
}

// A number as JSON has it: an optional minus, digits, an optional fraction and exponent.
bool isJsonNumber(std::string_view s) {
    // The grammar is walked once from left to right, and only a match that ends at the last
    // character counts. "007" stops after the first zero and fails, "1." fails for want of a
    // digit, "-0.5e+3" passes.
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i > start;
    };
    if (i < s.size() && s[i] == '-') ++i;
    if (i < s.size() && s[i] == '0')
        ++i;
    else if (!digits())
        return false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == s.size();
}

std::string_view unquoted(std::string_view s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

// A recorded value typed by its flag: numbers as numbers (a single-precision value with the nine
// digits that give it back exactly), Booleans as Booleans, texts as strings, an object as its type
// name, empty, null and no object as null. A value JSON has no number for (an infinity) is a string.
void appendValue(std::string& out, const RecordedArg& a) {
    const std::string_view v = a.value;
    // The by-reference flag is masked off so a reference is written like the value it refers to. A
    // case that breaks out has a text that does not fit its type; it then ends as a string at the
    // bottom.
    switch (a.type & ~vt::ByRef) {
        case vt::Empty:
        case vt::Null:
            out += "null";
            return;
        case vt::I2:
        case vt::I4:
        case vt::UI1:
        case vt::R4:
        case vt::R8:
            // Copied as recorded, without parsing, so no digit is changed.
            if (isJsonNumber(v)) {
                out.append(v);
                return;
            }
            break;
        case vt::Bool:
            if (v == "true" || v == "false") {
                out.append(v);
                return;
            }
            break;
        case vt::Bstr:
            appendString(out, unquoted(v));
            return;
        case vt::Dispatch:
            if (v.starts_with("object:")) {
                appendString(out, v.substr(7));
                return;
            }
            if (v == "nothing") {
                out += "null";
                return;
            }
            break;
        default:
            break;
    }
    appendString(out, v);
}

void appendArg(std::string& out, const RecordedArg& a) {
    out += "{\"type\":";
    // The type is named with its by-reference flag still in, unlike the choice in appendValue.
    appendString(out, varTypeName(a.type));
    out += ",\"value\":";
    appendValue(out, a);
    out += '}';
}

// Writes only the member, without braces or a comma around it; the caller supplies those. No
// arguments give an empty array.
void appendArgs(std::string& out, const std::vector<RecordedArg>& args) {
    out += "\"args\":[";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) out += ',';
        appendArg(out, args[i]);
    }
    out += ']';
}

void appendCallName(std::string& out, std::string_view component, std::string_view member) {
    std::string name;
    name.reserve(component.size() + 1 + member.size());
    name.append(component).append(".").append(member);
    appendString(out, name);
}

// One overload per kind of record, chosen by std::visit; a new kind in TraceRecord needs one here
// and in TextLine. `out` is borrowed and appended to, so whatever it holds already stays.
struct JsonLine {
    std::string& out;

    void operator()(const CallRecord& r) const {
        out += "{\"call\":";
        appendCallName(out, r.component, r.member);
        out += ",\"kind\":";
        appendString(out, r.kind);
        out += ',';
        appendArgs(out, r.args);
        // A missing result and a failure of 0 are left out, not written as null or 0.
        if (r.result) {
            out += ",\"result\":";
            appendArg(out, *r.result);
        }
        if (r.failure) {
            out += ",\"failure\":";
            appendInteger(out, r.failure);
        }
        out += '}';
    }
    void operator()(const CallbackRecord& r) const {
        out += "{\"callback\":";
        appendCallName(out, r.source, r.event);
        out += ',';
        appendArgs(out, r.args);
        out += '}';
    }
    void operator()(const ProfileRecord& r) const {
        out += "{\"profile\":{\"file\":";
        appendString(out, r.file);
        out += ",\"section\":";
        appendString(out, r.section);
        out += ",\"key\":";
        appendString(out, r.key);
        out += ",\"default\":";
        appendString(out, r.defaultText);
        out += ",\"size\":";
        appendInteger(out, r.bufferSize);
        out += ",\"count\":";
        appendInteger(out, r.count);
        out += ",\"text\":";
        appendString(out, r.text);
        out += "}}";
    }
    void operator()(const PictureRecord& r) const {
        out += "{\"picture\":{\"file\":";
        appendString(out, r.file);
        out += ",\"result\":";
        appendInteger(out, r.failure);
        // A picture that failed has no size or type to show, only its nonzero result.
        if (r.failure == 0) {
            out += ",\"width\":";
            appendInteger(out, r.width);
            out += ",\"height\":";
            appendInteger(out, r.height);
            out += ",\"type\":";
            appendInteger(out, r.type);
        }
        out += "}}";
    }
    void operator()(const ReleaseRecord& r) const {
        out += "{\"release\":{\"object\":";
        appendString(out, r.object);
        out += ",\"left\":";
        appendInteger(out, r.left);
        out += "}}";
    }
};

void appendTextArgs(std::string& out, const std::vector<RecordedArg>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Gives " value:type, value:type": the leading blank belongs to the first argument, so a
        // callback without any ends right after "(callback)".
        out += i == 0 ? " " : ", ";
        out.append(args[i].value).append(":").append(varTypeName(args[i].type));
    }
}

// Unlike appendString, escapes nothing: the text form shows strings as they are.
void appendQuoted(std::string& out, std::string_view s) {
    out += '"';
    out.append(s);
    out += '"';
}

struct TextLine {
    std::string& out;

    void operator()(const CallRecord& r) const { r.appendTo(out); }
    void operator()(const CallbackRecord& r) const {
        out.append(r.source).append(".").append(r.event).append("(callback)");
        appendTextArgs(out, r.args);
    }
    void operator()(const ProfileRecord& r) const {
        out += "profile ";
        appendQuoted(out, r.file);
        out.append(" [").append(r.section).append("] ");
        appendQuoted(out, r.key);
        out += " default ";
        appendQuoted(out, r.defaultText);
        out += " size ";
        appendInteger(out, r.bufferSize);
        out += " -> ";
        appendInteger(out, r.count);
        out += ' ';
        appendQuoted(out, r.text);
    }
    void operator()(const PictureRecord& r) const {
        out += "picture ";
        appendQuoted(out, r.file);
        if (r.failure) {
            out += " [failed ";
            appendInteger(out, r.failure);
            out += ']';
            return;
        }
        out += " -> ";
        appendInteger(out, r.width);
        out += " x ";
        appendInteger(out, r.height);
        out += " HIMETRIC, type ";
        appendInteger(out, r.type);
    }
    void operator()(const ReleaseRecord& r) const {
        out.append("release ").append(r.object).append(", ");
        appendInteger(out, r.left);
        out += " left";
    }
};

void appendReportJson(std::string& out, const errlog::Report& r) {
    out += "{\"report\":{\"number\":";
    // Written as a double, so number 13 appears as 13.0.
    appendDouble(out, r.number);
    out += ",\"description\":";
    appendString(out, r.description);
    out += ",\"source\":";
    appendString(out, r.source);
    out += ",\"procedure\":";
    appendString(out, r.procedure);
    out += ",\"first\":";
    appendBool(out, r.first);
    out += "}}";
}

}  // namespace

std::string traceText(const TraceRecord& r) {
    std::string line;
    std::visit(TextLine{line}, r);
    return line;
}

std::string traceJson(const TraceRecord& r) {
    std::string line;
    std::visit(JsonLine{line}, r);
    return line;
}

std::string reportJson(const errlog::Report& r) {
    std::string line;
    appendReportJson(line, r);
    return line;
}

void TraceWriter::flush() {
    // Ends every line the writer makes: the whole line goes out in one write, and clearing the
    // buffer lets the next item start empty.
    line_ += '\n';
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    line_.clear();
}

void TraceWriter::record(const TraceRecord& r) {
    if (format_ == TraceFormat::Json)
        std::visit(JsonLine{line_}, r);
    else
        std::visit(TextLine{line_}, r);
    flush();
}

// The text form leaves out the source and the first flag, which the JSON form carries.
void TraceWriter::report(const errlog::Report& r) {
    if (format_ == TraceFormat::Json) {
        appendReportJson(line_, r);
    } else {
        line_.append("!! report ").append(std::to_string(r.number)).append(" ").append(r.description);
        line_.append(" (").append(r.procedure).append(")");
    }
    flush();
}

void TraceWriter::step(std::size_t number, std::string_view name, std::optional<int> page) {
    if (format_ == TraceFormat::Json) {
        line_ += "{\"step\":";
        appendInteger(line_, static_cast<std::int64_t>(number));
        line_ += ",\"do\":";
        appendString(line_, name);
        // Tests whether a page was given, not its value, so page 0 is written too. Step 2 named
        // start on page 1 reads "== 2 start (page 1)" or {"step":2,"do":"start","page":1}.
        if (page) {
            line_ += ",\"page\":";
            appendInteger(line_, *page);
        }
        line_ += '}';
    } else {
        line_ += "== ";
        appendInteger(line_, static_cast<std::int64_t>(number));
        line_ += ' ';
        line_.append(name);
        if (page) {
            line_ += " (page ";
            appendInteger(line_, *page);
            line_ += ')';
        }
    }
    flush();
}

void TraceWriter::messageBox(std::string_view text) {
    if (format_ == TraceFormat::Json) {
        line_ += "{\"messageBox\":";
        appendString(line_, text);
        line_ += '}';
    } else {
        // The "!!" mark is shared with reports, while steps begin with "==" and notes with "--".
        line_.append("!! message box: ").append(text);
    }
    flush();
}

void TraceWriter::note(std::string_view text) {
    if (format_ == TraceFormat::Json) {
        line_ += "{\"note\":";
        appendString(line_, text);
        line_ += '}';
    } else {
        line_.append("-- ").append(text);
    }
    flush();
}

}  // namespace cab::host
