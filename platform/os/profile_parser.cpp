/*
 * Turns the raw bytes of an INI-style file into a searchable Profile. parseProfile decodes them to
 * UTF-8, replaces NULs and hands the text to the constructor, which scans it once, records keys as
 * offsets into text_ and has indexKeys build a hash table over them. find looks names up in that
 * table, while lines repeats the scan and asks find which lines really count. The first section
 * and the first key of a name win. The views that find and lines give out point into the profile's
 * own text, so they must not outlive it.
 */
#include "platform/os/profile_parser.h"

#include <array>
#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/os/code_page.h"
#include "platform/text/utf8.h"

namespace cab::os {

namespace {

std::atomic<std::uint64_t> parses{0};

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

enum class Encoding { CodePage, Utf8, Utf16LittleEndian, Utf16BigEndian };

struct ByteOrderMark {
    std::string_view bytes;
    Encoding encoding;
};

// Looked for at the start of a file, in this order; the mark itself is not part of the text.
constexpr ByteOrderMark kByteOrderMarks[] = {
    {"\xEF\xBB\xBF", Encoding::Utf8},
    {"\xFF\xFE", Encoding::Utf16LittleEndian},
    {"\xFE\xFF", Encoding::Utf16BigEndian},
};

// Built at compile time from kProfileBlanks. The index goes through unsigned char, because a plain
// char may be negative for bytes from 0x80 up.
constexpr std::array<bool, 256> kIsBlank = [] {
    std::array<bool, 256> table{};
    for (const char c : kProfileBlanks) table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool isBlank(char c) {
    return kIsBlank[static_cast<unsigned char>(c)];
}

std::string_view trimFront(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    return text.substr(i);
}

std::string_view trimBack(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && isBlank(text[n - 1])) --n;
    return text.substr(0, n);
}

std::string_view trimBlanks(std::string_view text) {
    return trimBack(trimFront(text));
}

// Takes off one pair of equal quotes at most: ""a"" becomes "a", while a lone quote or a pair that
// does not match stays as it is. Blanks inside the quotes survive, since trimming is done before
// this.
std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Calls visit(number, line) for each line of text, the line without its end and its outer blanks.
// The next LF is remembered across lines, so that a file of lone CRs is not searched over and over.
template <class Visit>
void scanLines(std::string_view text, Visit&& visit) {
    const char* position = text.data();
    const char* const end = position + text.size();
    const char* nextLf = nullptr;  // the first LF at or after position, or end
    int number = 0;
    // Text that ends in a line end gives no extra empty line after it, and empty text gives no
    // line at all.
    while (position < end) {
        if (nextLf == nullptr || nextLf < position) {
            const void* found = std::memchr(position, '\n', static_cast<std::size_t>(end - position));
            nextLf = found ? static_cast<const char*>(found) : end;
        }
        const char* lineEnd = nextLf;
        const char* next = nextLf == end ? end : nextLf + 1;
        // A CR before the LF ends the line earlier, and CR LF counts as one end. In "a\r\nb\rc"
        // the first line stops at the CR at 1 and the next starts at 3; the second stops at the CR
        // at 4, with no LF after it, and the last starts at 5.
        if (const void* cr = std::memchr(position, '\r', static_cast<std::size_t>(lineEnd - position))) {
            lineEnd = static_cast<const char*>(cr);
            next = (lineEnd + 1 < end && lineEnd[1] == '\n') ? lineEnd + 2 : lineEnd + 1;
        }
        visit(++number, trimBlanks(std::string_view(position, static_cast<std::size_t>(lineEnd - position))));
        position = next;
    }
}

// The views point into the line that was classified; those that do not apply to the kind stay
// empty.
struct Classified {
    ProfileLine::Kind kind = ProfileLine::Kind::Blank;
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

// What one line (already without its outer blanks) is.
Classified classify(std::string_view line) {
    using Kind = ProfileLine::Kind;
    if (line.empty()) return {};
    if (line.front() == ';') return {Kind::Comment, {}, {}, {}};
    if (line.front() == '[') {
        // The first ']' ends the name, and whatever follows it on the line is ignored.
        const std::size_t close = line.find(']');
        if (close == std::string_view::npos) return {Kind::BrokenSection, {}, {}, {}};
        return {Kind::Section, trimBlanks(line.substr(1, close - 1)), {}, {}};
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return {Kind::NoEquals, {}, {}, {}};
    // The line's outer blanks are gone already, so only the sides facing the '=' need trimming.
    // The first '=' splits: a = "x = y" gives the key a and the value x = y.
    const std::string_view name = trimBack(line.substr(0, equals));
    if (name.empty()) return {Kind::EmptyName, {}, {}, {}};
    return {Kind::Key, {}, name, unquote(trimFront(line.substr(equals + 1)))};
}

// Stands for "in no readable section"; keys met while it is current are not recorded.
constexpr std::uint32_t kNoSection = UINT32_MAX;

std::size_t slotOf(std::uint32_t section, std::uint32_t hash, std::size_t mask) {
    // The section sits in the upper half, and a multiplication carries only upwards, so the low 32
    // bits of the product do not depend on it. The shift below folds upper bits down before the
    // mask keeps only the low ones.
    std::uint64_t h = (static_cast<std::uint64_t>(section) << 32 | hash) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    return static_cast<std::size_t>(h) & mask;
}

bool isUtf8Name(const std::string& codePage) {
    return equalIgnoringCase(codePage, "UTF-8") || equalIgnoringCase(codePage, "UTF8");
}

bool isAscii(std::string_view bytes) {
    unsigned char any = 0;
    for (const char c : bytes) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// isValidUtf8, with runs of ASCII (most of any profile) skipped a block at a time.
bool isUtf8(std::string_view bytes) {
    constexpr std::size_t kBlock = 64;
    std::size_t position = 0;
    while (position < bytes.size()) {
        // A block of pure ASCII ends on a character boundary, so skipping it cannot land inside a
        // longer character. Blocks with other bytes, and the last few bytes, go one character at a
        // time.
        if (bytes.size() - position >= kBlock && isAscii(bytes.substr(position, kBlock))) {
            position += kBlock;
            continue;
        }
        const std::size_t start = position;
        const char32_t c = decodeUtf8(bytes, position);
        // A bad byte decodes as U+FFFD one byte long; the character itself takes three.
        if (c == kReplacementCharacter && position - start == 1) return false;
    }
    return true;
}

// The file's text as UTF-8, converted only where it is not UTF-8 already.
std::string decode(std::string bytes, const std::string& codePage) {
    const bool utf8CodePage = isUtf8Name(codePage);
    // Checked before the byte order mark is looked at, so a bad name throws even for a file whose
    // mark overrides the code page.
    if (!utf8CodePage && !isKnownCodePage(codePage))
        throw std::invalid_argument("iconv does not know the code page " + codePage);
    Encoding encoding = Encoding::CodePage;
    std::string_view text(bytes);
    for (const ByteOrderMark& mark : kByteOrderMarks) {
        if (text.starts_with(mark.bytes)) {
            encoding = mark.encoding;
            text.remove_prefix(mark.bytes.size());
            break;
        }
    }
    switch (encoding) {
        case Encoding::Utf16LittleEndian:
            return utf16ToUtf8(text, false);
        case Encoding::Utf16BigEndian:
            return utf16ToUtf8(text, true);
        case Encoding::Utf8:
            break;
        case Encoding::CodePage:
            if (utf8CodePage) break;
            // Pure ASCII reads the same in such a code page and in UTF-8, so the bytes go back
            // unconverted. No mark was cut off in this case, so bytes and text are the same.
            if (isAsciiBasedCodePage(codePage) && isAscii(text)) return bytes;
            return toUtf8(text, codePage);
    }
    if (!isUtf8(text)) return toValidUtf8(text);
    // Removes the mark, if there was one, by the difference in length: 3 bytes for UTF-8. text is
    // a view into bytes and must not be used after this.
    bytes.erase(0, bytes.size() - text.size());
    return bytes;
}

}  // namespace

Profile::Profile(std::string utf8Text) : text_(std::move(utf8Text)) {
    // Offsets and lengths are kept in 32 bits, so a longer text could not be addressed.
    if (text_.size() >= UINT32_MAX) throw std::bad_alloc();
    std::uint32_t current = kNoSection;
    const auto offsetOf = [&](std::string_view part) {
        return static_cast<std::uint32_t>(part.data() - text_.data());
    };
    keys_.reserve(text_.size() / 16 + 1);
    scanLines(text_, [&](int, std::string_view line) {
        const Classified c = classify(line);
        switch (c.kind) {
            case ProfileLine::Kind::Section: {
                const auto index = static_cast<std::uint32_t>(sectionNames_.size());
                const bool added = sections_.try_emplace(c.section, index).second;
                if (added) sectionNames_.push_back(c.section);
                // Keys under a repeated header are dropped, not merged: after [A] x=1 [A] y=2,
                // looking for y in A finds nothing.
                current = added ? index : kNoSection;
                break;
            }
            case ProfileLine::Kind::BrokenSection:
                // Keys after a broken header must not fall into the section before it.
                current = kNoSection;
                break;
            case ProfileLine::Kind::Key:
                if (current != kNoSection)
                    keys_.push_back(Key{current, static_cast<std::uint32_t>(hashIgnoringCase(c.key)),
                                        offsetOf(c.key), static_cast<std::uint32_t>(c.key.size()),
                                        offsetOf(c.value), static_cast<std::uint32_t>(c.value.size())});
                break;
            default:
                break;
        }
    });
    indexKeys();
}

void Profile::indexKeys() {
    // The size is a power of two, so that the mask can replace a modulo, and at least twice the
    // number of keys, so that a probe always meets an empty slot. With 20 keys it goes 16, 32, 64.
    std::size_t size = 16;
    while (size < keys_.size() * 2) size *= 2;
    slots_.assign(size, 0);
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        const Key& key = keys_[i];
        std::size_t slot = slotOf(key.section, key.hash, mask);
        bool repeated = false;
        // A slot holds a key's index plus one, and 0 means empty. A taken slot with another key
        // sends the search on to the next, wrapping at the end.
        while (slots_[slot] != 0) {
            const Key& held = keys_[slots_[slot] - 1];
            if (held.section == key.section && held.hash == key.hash &&
                equalIgnoringCase(nameOf(held), nameOf(key))) {
                repeated = true;  // the first key of a name wins
                break;
            }
            slot = (slot + 1) & mask;
        }
        // A repeated key stays in keys_ but gets no slot, so find cannot reach it.
        if (!repeated) slots_[slot] = static_cast<std::uint32_t>(i + 1);
    }
}

std::optional<std::uint32_t> Profile::sectionIndex(std::string_view name) const {
    const auto found = sections_.find(trimBlanks(name));
    if (found == sections_.end()) return std::nullopt;
    return found->second;
}

bool Profile::hasSection(std::string_view section) const {
    return sectionIndex(section).has_value();
}

std::optional<std::string_view> Profile::find(std::string_view section, std::string_view key) const {
    const auto index = sectionIndex(section);
    if (!index) return std::nullopt;
    const std::string_view name = trimBlanks(key);
    const auto hash = static_cast<std::uint32_t>(hashIgnoringCase(name));
    const std::size_t mask = slots_.size() - 1;
    // Must start and step exactly as indexKeys does. Nothing is ever removed from the table, so
    // the first empty slot proves that the key is not there.
    for (std::size_t slot = slotOf(*index, hash, mask); slots_[slot] != 0; slot = (slot + 1) & mask) {
        const Key& held = keys_[slots_[slot] - 1];
        if (held.section == *index && held.hash == hash && equalIgnoringCase(nameOf(held), name))
            return valueOf(held);
    }
    return std::nullopt;
}

std::vector<ProfileLine> Profile::lines() const {
    std::vector<ProfileLine> out;
    std::string_view section;
    bool inRead = false;  // whether the current section is the one reads find
    scanLines(text_, [&](int number, std::string_view line) {
        const Classified c = classify(line);
        ProfileLine l{number, c.kind, c.section, c.key, c.value, false};
        switch (c.kind) {
            case ProfileLine::Kind::Section: {
                const auto index = sectionIndex(c.section);
                // The first header of a name is the one whose name points at this line.
                inRead = index && sectionNames_[*index].data() == c.section.data();
                section = c.section;
                l.read = inRead;
                break;
            }
            case ProfileLine::Kind::BrokenSection:
                inRead = false;
                section = {};
                break;
            case ProfileLine::Kind::Key: {
                l.section = section;
                // Compares addresses, not text: with a=1 twice in a section both lines hold the
                // same value, but only the first is where find's answer points, so only that one
                // is marked as read.
                const auto found = inRead ? find(section, c.key) : std::nullopt;
                l.read = found && found->data() == c.value.data() && found->size() == c.value.size();
                break;
            }
            default:
                break;
        }
        out.push_back(l);
    });
    return out;
}

std::shared_ptr<const Profile> parseProfile(std::string bytes, const std::string& codePage) {
    // Counted before decoding, so a call that throws counts as well. Relaxed order is enough, as
    // no other data depends on the counter.
    parses.fetch_add(1, std::memory_order_relaxed);
    std::string text = decode(std::move(bytes), codePage);
    // The values end up in C strings on the stations; a NUL inside one would cut it short unseen.
    if (text.find('\0') != std::string::npos) {
        std::string cleaned;
        // Each NUL turns from one byte into three, so 16 spare bytes cover eight of them before
        // the string has to grow.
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
