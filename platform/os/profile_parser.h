#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text/letter_case.h"

namespace cab::os {

// One line of a profile text as the reader sees it, for tools that check a file line by line.
struct ProfileLine {
    enum class Kind {
        Blank,          // nothing but blanks
        Comment,        // starts with ';'
        Section,        // "[name]"
        BrokenSection,  // starts with '[' but has no ']': starts no section
        Key,            // "name=value"
        NoEquals,       // text without '=': no key
        EmptyName,      // "=value": no key
    };
    int number = 0;  // 1 for the first line; LF, CR LF and a lone CR each end one
    Kind kind = Kind::Blank;
    std::string_view section;  // Section: its name; Key: the section it stands in (empty before any)
    std::string_view key;      // Key: its name
    std::string_view value;    // Key: its value as a read gives it
    // Whether a read can find it: false for a repeated section and every key in it, a repeated key,
    // and keys before the first section or under a broken header.
    bool read = false;
};

// The entries of one profile (INI) text, indexed for lookup. The rules follow the system's own
// profile reader (kProfileBlanks and the byte-order marks of parseProfile are the tables of them):
// - a line ends at LF, CR LF or a lone CR (so CR CR LF ends two); blanks (space, tab, VT, FF and
//   Ctrl-Z) around names and values do not count, so neither does a stray control character at the
//   end of a value;
// - a line starting with ';' is a comment; a ';' later in a line is ordinary text;
// - "[name]" starts a section (text after the first ']' is ignored); a '[' line without ']' starts
//   no section, and the lines under it belong to none, as do the lines before the first section;
// - "name=value" is a key (the first '=' splits); a line without '=' or with an empty name is none;
// - a value wrapped in a matching pair of double or single quotes loses them;
// - names match ignoring letter case (foldLetterCase); the first section and the first key of a name
//   win, later ones are ignored, including every key of a repeated section.
// Not copyable or movable: the index points into the text the profile holds.
class Profile {
  public:
    // Indexes utf8Text, which must be well-formed UTF-8. May throw std::bad_alloc (also for a text of
    // 4 GiB or more); nothing else fails.
    explicit Profile(std::string utf8Text);
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    // The value of key in section, or nullopt if the section or the key is missing; blanks around
    // the requested names do not count. The view lives as long as the profile. Never fails.
    [[nodiscard]] std::optional<std::string_view> find(std::string_view section, std::string_view key) const;

    // Whether a section of that name exists (letter case and surrounding blanks ignored); never fails.
    [[nodiscard]] bool hasSection(std::string_view section) const;

    // The number of distinct sections; never fails.
    [[nodiscard]] std::size_t sectionCount() const { return sectionNames_.size(); }

    // Every line of the text, in order, as the index saw it; the views live as long as the profile.
    // May throw std::bad_alloc.
    [[nodiscard]] std::vector<ProfileLine> lines() const;

  private:
    // Offsets into text_ rather than views: the index of a large file stays small.
    struct Key {
        std::uint32_t section;
        std::uint32_t hash;
        std::uint32_t name;
        std::uint32_t nameLength;
        std::uint32_t value;
        std::uint32_t valueLength;
    };

    [[nodiscard]] std::string_view nameOf(const Key& key) const {
        return {text_.data() + key.name, key.nameLength};
    }
    [[nodiscard]] std::string_view valueOf(const Key& key) const {
        return {text_.data() + key.value, key.valueLength};
    }

    void indexKeys();
    [[nodiscard]] std::optional<std::uint32_t> sectionIndex(std::string_view name) const;

    std::string text_;
    std::unordered_map<std::string_view, std::uint32_t, NameHash, NameEqual> sections_;
    std::vector<std::string_view> sectionNames_;
    std::vector<Key> keys_;             // in file order, repeats included
    std::vector<std::uint32_t> slots_;  // open addressing over keys_: index + 1, 0 for a free slot
};

// The characters that do not count around names and values, as the system's reader trims them.
inline constexpr std::string_view kProfileBlanks = " \t\v\f\x1A";

// Parses the bytes of a profile file. The encoding comes from a byte-order mark at the start, which
// is dropped: EF BB BF UTF-8, FF FE UTF-16 little-endian, FE FF UTF-16 big-endian; without one the
// bytes are text in codePage (an iconv name). Text that is UTF-8 already (valid UTF-8 read as UTF-8,
// or plain ASCII in an ASCII-based Windows code page) is taken as it is, without conversion. Bytes
// that do not convert, unpaired UTF-16 surrogates and NUL characters become U+FFFD; an odd last byte
// of a UTF-16 file is dropped. Returns the profile (never null). Throws std::invalid_argument if
// iconv does not know codePage, std::bad_alloc if memory runs out.
[[nodiscard]] std::shared_ptr<const Profile> parseProfile(std::string bytes, const std::string& codePage);

// How many times parseProfile has run in this process, so tests can see what the cache saves. Never fails.
[[nodiscard]] std::uint64_t profileParseCount();

}  // namespace cab::os
