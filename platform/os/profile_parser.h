#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/text/letter_case.h"

namespace cab::os {

// The entries of one profile (INI) text, indexed for lookup. The rules follow what files written on
// the line's stations rely on:
// - a line is cut at LF, a CR before the LF dropped; blanks (spaces, tabs) around names and values
//   do not count;
// - a line starting with ';' is a comment; a ';' later in a line is ordinary text;
// - "[name]" starts a section (text after ']' is ignored); a '[' line without ']' starts no section,
//   and the lines under it belong to none, as do the lines before the first section;
// - "name=value" is a key (the first '=' splits); a line without '=' or with an empty name is none;
// - a value wrapped in a matching pair of double or single quotes loses them;
// - names match ignoring letter case (foldLetterCase); the first section and the first key of a name
//   win, later ones are ignored, including every key of a repeated section.
// Not copyable or movable: the index points into the text the profile holds.
class Profile {
  public:
    // Indexes utf8Text, which must be well-formed UTF-8. May throw std::bad_alloc; nothing else fails.
    explicit Profile(std::string utf8Text);
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    // The value of key in section, or nullopt if the section or the key is missing. The view lives as
    // long as the profile. Never fails.
    [[nodiscard]] std::optional<std::string_view> find(std::string_view section, std::string_view key) const;

    // Whether a section of that name exists (letter case ignored); never fails.
    [[nodiscard]] bool hasSection(std::string_view section) const { return sections_.count(section) != 0; }

    // The number of distinct sections; never fails.
    [[nodiscard]] std::size_t sectionCount() const { return sections_.size(); }

  private:
    using Keys = std::unordered_map<std::string_view, std::string_view, NameHash, NameEqual>;

    std::string text_;
    std::unordered_map<std::string_view, Keys, NameHash, NameEqual> sections_;
};

// Parses the bytes of a profile file read in codePage (an iconv name): a UTF-8 byte order mark at the
// start is dropped and then marks the file as UTF-8 whatever codePage says; bytes that do not convert
// and NUL bytes become U+FFFD. Returns the profile (never null). Throws std::invalid_argument if iconv
// does not know codePage, std::bad_alloc if memory runs out.
[[nodiscard]] std::shared_ptr<const Profile> parseProfile(std::string_view bytes,
                                                          const std::string& codePage);

// How many times parseProfile has run in this process, so tests can see what the cache saves. Never fails.
[[nodiscard]] std::uint64_t profileParseCount();

}  // namespace cab::os
