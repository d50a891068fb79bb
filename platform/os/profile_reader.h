#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cab::os {

// What a profile-string read hands back.
struct ProfileString {
    std::string text;     // UTF-8
    std::uint32_t count;  // characters in text, the terminator not counted

    friend bool operator==(const ProfileString&, const ProfileString&) = default;
};

// Stands in for the system's profile-string read of an INI file.
// section, key: the names to find (UTF-8), matched ignoring letter case and surrounding blanks.
// defaultText: given back (without its trailing spaces) when the file, the section or the key is missing.
// bufferSize: the caller's buffer in characters, terminator included; the text is cut to
//   bufferSize - 1 characters (0 gives the empty text).
// path: the file; it is read in ansiCodePage() unless a byte-order mark says UTF-8 or UTF-16 (see
//   parseProfile), and never written. A file that cannot be read (missing, not a regular file, no
//   permission, over 4 MiB) counts as missing.
// Returns the text and its count of characters. Parsed files are held by path, size and modification
// time, so repeated reads of one file parse it once. Thread-safe. Fails only with std::bad_alloc.
[[nodiscard]] ProfileString getPrivateProfileString(std::string_view section, std::string_view key,
                                                    std::string_view defaultText, std::uint32_t bufferSize,
                                                    const std::string& path);

// Sets the platform's ANSI code page, the iconv name profile files are read in: "UTF-8" (the default),
// "WINDOWS-1252" for files from Windows stations (codePageByNumber names them), ... Drops every
// parsed file held. Throws
// std::invalid_argument if iconv does not know iconvName; the setting then stays as it was.
void setAnsiCodePage(std::string iconvName);

// The platform's ANSI code page as set by setAnsiCodePage; may throw std::bad_alloc.
[[nodiscard]] std::string ansiCodePage();

// Drops every parsed file held, so the next read of each parses afresh. Never fails.
void clearProfileCache();

}  // namespace cab::os
