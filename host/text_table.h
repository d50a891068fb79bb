#pragma once

#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cab::host {

// The texts of one language of a project, as the key bar and the caption show them: one entry a line,
// `key = text`, where the key is a text number ("1104"), a key's fixed text ("F1") or a text key
// ("@Orm_Cabinet.0"). Blank lines and lines starting with '#' are skipped; blanks around key and text
// are not part of them. A missing file is an empty table: the simulator then shows the keys' numbers.
class TextTable {
  public:
    // A line of a table that the table cannot use (an error) or that is likely not what was meant.
    struct Issue {
        int line = 0;
        bool error = false;
        std::string what;
    };

    TextTable() = default;

    // Far more than a language's texts.
    static constexpr std::size_t MaxFileBytes = 1u << 20;

    // Reads `file`; lines without '=' are skipped and counted. A file that is not a regular one or is
    // larger than MaxFileBytes counts as missing.
    static TextTable read(const std::filesystem::path& file);
    static TextTable parse(std::string_view content);
    // The same, and every line that is not UTF-8 or not `key = text` (errors), a key given twice or a
    // key the page never asks for (warnings) into `issues`, at most MaxIssues of them.
    static TextTable parse(std::string_view content, std::vector<Issue>& issues);
    static constexpr std::size_t MaxIssues = 100;

    [[nodiscard]] std::optional<std::string> find(std::string_view key) const;
    [[nodiscard]] std::size_t size() const { return texts_.size(); }
    [[nodiscard]] int skippedLines() const { return skipped_; }

    // What key `key` (1 to 11) shows for its text number: text number 10000 and no text number at all
    // (0) stand for the key's own fixed text, "F<key>"; any other number is looked up as itself.
    // Nothing found gives the number in brackets, or nothing for a key without a number.
    [[nodiscard]] std::string keyText(int key, int textNumber) const;
    // The short form of that text for a narrow key, "<number>.short" or "F<key>.short"; empty when
    // the table has none.
    [[nodiscard]] std::string keyShortText(int key, int textNumber) const;

    // The text of `key` with each "{name}" in it replaced by its value; `fallback` (treated alike)
    // when the table has no such text.
    [[nodiscard]] std::string format(
        std::string_view key, std::string_view fallback,
        std::initializer_list<std::pair<std::string_view, std::string>> values = {}) const;

  private:
    std::map<std::string, std::string, std::less<>> texts_;
    int skipped_ = 0;
};

// The table of `language` ("en", "de", "ar") in a project folder: texts/<language>.txt.
[[nodiscard]] std::filesystem::path textTableFile(const std::filesystem::path& project,
                                                  std::string_view language);

// The languages the simulator offers; Arabic is written right to left.
[[nodiscard]] bool knownLanguage(std::string_view language);
[[nodiscard]] bool rightToLeftLanguage(std::string_view language);

}  // namespace cab::host
