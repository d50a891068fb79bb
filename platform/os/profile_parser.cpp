#include "platform/os/profile_parser.h"

#include <atomic>
#include <stdexcept>

#include "platform/os/code_page.h"
#include "platform/text/blanks.h"

namespace cab::os {

namespace {

std::atomic<std::uint64_t> parses{0};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

Profile::Profile(std::string utf8Text) : text_(std::move(utf8Text)) {
    const std::string_view all(text_);
    Keys* current = nullptr;  // where keys go; null before the first section and in ignored ones
    std::size_t position = 0;
    while (position <= all.size()) {
        std::size_t end = all.find('\n', position);
        if (end == std::string_view::npos) end = all.size();
        std::string_view line = all.substr(position, end - position);
        position = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trimmed(line);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            current = nullptr;
            if (close == std::string_view::npos) continue;
            auto [section, added] = sections_.try_emplace(trimmed(line.substr(1, close - 1)));
            if (added) current = &section->second;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (current == nullptr || equals == std::string_view::npos) continue;
        const std::string_view name = trimmed(line.substr(0, equals));
        if (name.empty()) continue;
        current->try_emplace(name, unquote(trimmed(line.substr(equals + 1))));
    }
}

std::optional<std::string_view> Profile::find(std::string_view section, std::string_view key) const {
    const auto keys = sections_.find(section);
    if (keys == sections_.end()) return std::nullopt;
    const auto value = keys->second.find(key);
    if (value == keys->second.end()) return std::nullopt;
    return value->second;
}

std::shared_ptr<const Profile> parseProfile(std::string_view bytes, const std::string& codePage) {
    parses.fetch_add(1, std::memory_order_relaxed);
    std::string text;
    if (bytes.starts_with(kByteOrderMark)) {
        if (!isKnownCodePage(codePage))
            throw std::invalid_argument("iconv does not know the code page " + codePage);
        text = toUtf8(bytes.substr(kByteOrderMark.size()), "UTF-8");
    } else {
        text = toUtf8(bytes, codePage);
    }
    // The values end up in C strings on the stations; a NUL inside one would cut it short unseen.
    if (text.find('\0') != std::string::npos) {
        std::string cleaned;
        cleaned.reserve(text.size() + 16);
        for (const char c : text) {
            if (c == '\0')
                cleaned.append(kReplacementUtf8);
            else
                cleaned.push_back(c);
        }
        text = std::move(cleaned);
    }
    return std::make_shared<const Profile>(std::move(text));
}

std::uint64_t profileParseCount() {
    return parses.load(std::memory_order_relaxed);
}

}  // namespace cab::os
