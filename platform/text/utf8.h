#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cab {

// The character that stands for bytes that are not UTF-8.
inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Decodes the character at text[position] and moves position past it. A byte that does not start a
// well-formed sequence (stray continuation, overlong form, surrogate, beyond U+10FFFF, cut short) gives
// kReplacementCharacter and moves position by that one byte only, so every bad byte is one character.
// position must be below text.size(); nothing else can fail.
[[nodiscard]] char32_t decodeUtf8(std::string_view text, std::size_t& position);

// Appends the UTF-8 form of character (a Unicode scalar value) to out; may throw std::bad_alloc.
void appendUtf8(std::string& out, char32_t character);

// True if text is well-formed UTF-8 throughout; never fails.
[[nodiscard]] bool isValidUtf8(std::string_view text);

// text with each byte that decodeUtf8 rejects replaced by U+FFFD; may throw std::bad_alloc.
[[nodiscard]] std::string toValidUtf8(std::string_view text);

// The number of characters in text, counted as decodeUtf8 counts them; never fails.
[[nodiscard]] std::size_t countCharacters(std::string_view text);

// The longest start of text that holds at most count characters (never cuts a character in two);
// never fails.
[[nodiscard]] std::string_view firstCharacters(std::string_view text, std::size_t count);

// The last count characters of text (all of it when it is shorter); never fails.
[[nodiscard]] std::string_view lastCharacters(std::string_view text, std::size_t count);

}  // namespace cab
