#include "host/text_table.h"

#include <array>

#include "platform/os/regular_file.h"

namespace cab::host {
namespace {

std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

constexpr std::array<std::string_view, 3> languages = {"en", "de", "ar"};

}  // namespace

TextTable TextTable::parse(std::string_view content) {
    TextTable table;
    // A byte-order mark is how some editors start a UTF-8 file; it is not part of the first key.
    if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        std::string_view line = trimmed(content.substr(0, end));
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t eq = line.find('=');
        const std::string_view key =
            eq == std::string_view::npos ? std::string_view{} : trimmed(line.substr(0, eq));
        if (key.empty()) {
            ++table.skipped_;
            continue;
        }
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
    if (textNumber == 10000 || textNumber == 0) {
        if (auto fixed = find("F" + std::to_string(key))) return *fixed;
        return textNumber == 0 ? std::string() : "[10000]";
    }
    if (auto text = find(std::to_string(textNumber))) return *text;
    return "[" + std::to_string(textNumber) + "]";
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
