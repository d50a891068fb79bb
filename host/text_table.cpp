/*
 * Parses a language's `key = text` lines into a map and answers lookups from it. Reading a file
 * goes through the same parser as checking one; problems in a line are collected as issues and
 * never stop the parse. Key texts and their short forms are found by building the key, such as
 * "1104" or "F3.short", and format fills named placeholders in a text or its fallback.
 */
#include "host/text_table.h"

#include <algorithm>
#include <array>

#include "platform/os/regular_file.h"

#include "platform/text/utf8.h"

namespace cab::host {
namespace {

// The carriage return is among the blanks so that files with CR LF line ends parse like the
// others; the result is a view into `s`.
std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

constexpr std::array<std::string_view, 3> languages = {"en", "de", "ar"};
constexpr std::string_view ShortSuffix = ".short";

// The keys the key bar and the caption ask for: a text number, a key's fixed text, a text key.
bool knownKeyForm(std::string_view key) {
    // At most five digits, so the std::stoi calls below cannot overflow: the largest input is
    // 99999.
    const auto digits = [](std::string_view s) {
        return !s.empty() && s.size() <= 5 &&
               std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // The short form of a key's text: "1105.short", "F3.short".
    if (key.ends_with(ShortSuffix))
        key.remove_suffix(ShortSuffix.size());
    else if (key.size() >= 2 && key.front() == '@')
        return true;
    if (digits(key)) return std::stoi(std::string(key)) <= 32767;
    if (key.size() >= 2 && key.front() == 'F' && digits(key.substr(1))) {
        const int n = std::stoi(std::string(key.substr(1)));
        return n >= 1 && n <= 11;
    }
    return false;
}

}  // namespace

TextTable TextTable::parse(std::string_view content) {
    std::vector<Issue> ignored;
    return parse(content, ignored);
}

TextTable TextTable::parse(std::string_view content, std::vector<Issue>& issues) {
    TextTable table;
    // Holds the line of a key's first use; try_emplace leaves it alone on a repeat, so a third use
    // still points to the first.
    std::map<std::string, int, std::less<>> firstLine;
    const auto issue = [&](int line, bool error, std::string what) {
        if (issues.size() < MaxIssues) issues.push_back(Issue{line, error, std::move(what)});
    };
    // A byte-order mark is how some editors start a UTF-8 file; it is not part of the first key.
    if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
    int number = 0;
    while (!content.empty()) {
        ++number;
        // A last line without a newline gives npos: the whole rest is the line, and all of it is
        // removed, which ends the loop.
        const std::size_t end = content.find('\n');
        std::string_view line = trimmed(content.substr(0, end));
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        // Reported only; the line is still parsed and its text can enter the table.
        if (!isValidUtf8(line)) issue(number, true, "not UTF-8");
        const std::size_t eq = line.find('=');
        const std::string_view key =
            eq == std::string_view::npos ? std::string_view{} : trimmed(line.substr(0, eq));
        if (key.empty()) {
            ++table.skipped_;
            issue(number, true, "not a 'key = text' line: the table skips it");
            continue;
        }
        // A repeated key gets only the repeat warning, so an unknown key is reported as unknown
        // once.
        if (const auto [seen, added] = firstLine.try_emplace(std::string(key), number); !added)
            issue(number, false,
                  "'" + std::string(key) + "' is given before, at line " + std::to_string(seen->second) +
                      ": this later text is the one shown");
        else if (!knownKeyForm(key))
            issue(number, false,
                  "'" + std::string(key) +
                      "' is no text number (up to 32767), F1 to F11 or @text key: nothing asks for it");
        // Only the first '=' splits, so "1104 = a=b" stores "a=b"; assignment lets the last of
        // several lines win.
        table.texts_[std::string(key)] = std::string(trimmed(line.substr(eq + 1)));
    }
    return table;
}

TextTable TextTable::read(const std::filesystem::path& file) {
    const auto content = os::readRegularFile(file.string(), MaxFileBytes);
    return content ? parse(content->bytes) : TextTable{};
}

std::optional<std::string> TextTable::find(std::string_view key) const {
    auto it = texts_.find(key);
    if (it == texts_.end()) return std::nullopt;
    return it->second;
}

std::string TextTable::keyText(int key, int textNumber) const {
    // For key 3, numbers 0 and 10000 both look up "F3"; if it is missing, 0 gives nothing and
    // 10000 gives "[10000]". Number 1104 looks up "1104" and falls back to "[1104]".
    if (textNumber == 10000 || textNumber == 0) {
        if (auto fixed = find("F" + std::to_string(key))) return *fixed;
        return textNumber == 0 ? std::string() : "[10000]";
    }
    if (auto text = find(std::to_string(textNumber))) return *text;
    return "[" + std::to_string(textNumber) + "]";
}

std::string TextTable::keyShortText(int key, int textNumber) const {
    const std::string base =
        textNumber == 10000 || textNumber == 0 ? "F" + std::to_string(key) : std::to_string(textNumber);
    return find(base + std::string(ShortSuffix)).value_or(std::string());
}

std::string TextTable::format(std::string_view key, std::string_view fallback,
                              std::initializer_list<std::pair<std::string_view, std::string>> values) const {
    const std::optional<std::string> text = find(key);
    // `in` may point into `text`, which therefore has to live to the end of the function.
    const std::string_view in = text ? std::string_view(*text) : fallback;
    // One pass: a value is put in as it is, never searched for placeholders of its own.
    std::string out;
    std::size_t at = 0;
    while (at < in.size()) {
        // With n = 3, "Key {n} of {m}" becomes "Key 3 of {m}": a name without a value keeps its
        // braces. A '{' with no '}' after it ends the loop, and the rest is copied as it stands.
        const std::size_t open = in.find('{', at);
        const std::size_t close = open == std::string_view::npos ? open : in.find('}', open);
        if (close == std::string_view::npos) break;
        const std::string_view name = in.substr(open + 1, close - open - 1);
        const auto value =
            std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
        out.append(in.substr(at, open - at));
        if (value != values.end())
            out += value->second;
        else
            out.append(in.substr(open, close - open + 1));
        at = close + 1;
    }
    out.append(in.substr(std::min(at, in.size())));
    return out;
}

std::filesystem::path textTableFile(const std::filesystem::path& project, std::string_view language) {
    return project / "texts" / (std::string(language) + ".txt");
}

bool knownLanguage(std::string_view language) {
    for (std::string_view l : languages)
        if (l == language) return true;
    return false;
}

bool rightToLeftLanguage(std::string_view language) {
    return language == "ar";
}

}  // namespace cab::host
