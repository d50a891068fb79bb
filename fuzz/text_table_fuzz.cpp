// The text tables on any bytes: every entry found has a key and a text without blanks around them
// and without a line break, and the key bar's texts are made for every key and number.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/text_table.h"

namespace {

using namespace cab::host;

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "text_table_fuzz: %s\n", what);
    std::abort();
}

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TextTable table = TextTable::parse(bytes);
    std::size_t lines = 1;
    for (char c : bytes) lines += c == '\n';
    check(table.size() + static_cast<std::size_t>(table.skippedLines()) <= lines, "more entries than lines");

    // The key of the first line that has one, looked up as the table would read it.
    const std::string_view first = bytes.substr(0, bytes.find('\n'));
    if (const auto eq = first.find('='); eq != std::string_view::npos) {
        std::string_view key = first.substr(0, eq);
        if (key.starts_with("\xEF\xBB\xBF")) key.remove_prefix(3);
        while (!key.empty() && blank(key.front())) key.remove_prefix(1);
        while (!key.empty() && blank(key.back())) key.remove_suffix(1);
        if (!key.empty() && key.front() != '#') {
            const auto text = table.find(key);
            check(text.has_value(), "the first line's key is not found");
            check(text->find('\n') == std::string::npos, "a text holds a line break");
            check(text->empty() || (!blank(text->front()) && !blank(text->back())),
                  "a text keeps its blanks");
        }
    }
    for (int key = 1; key <= 11; ++key)
        for (int number : {0, 10000, 1104, -1, 32767}) {
            const std::string text = table.keyText(key, number);
            check(number != 0 || text.find('[') == std::string::npos || table.find("F" + std::to_string(key)),
                  "a key without a number shows one");
        }
    return 0;
}
