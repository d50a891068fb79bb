#pragma once

#include <cstdint>
#include <string>

namespace cab {

enum class HexCase { Upper, Lower };

// The value of one hex digit of either case, or -1 for any other character. Never fails.
[[nodiscard]] constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Appends value in hex digits, at least `width` of them (zeros in front); may throw std::bad_alloc.
void appendHex(std::string& out, std::uint64_t value, int width = 1, HexCase letters = HexCase::Upper);

// value as upper-case hex digits, at least `width` of them: "00FF".
[[nodiscard]] std::string hexDigits(std::uint64_t value, int width = 1);

// value as a hex number the way result codes and flags are shown: "0x8007000E".
[[nodiscard]] std::string hexNumber(std::uint64_t value, int width = 1);

}  // namespace cab
