/*
 * Writes numbers as hex text, with appendHex doing the work for both string helpers.
 */
#include "platform/text/hex.h"

namespace cab {

void appendHex(std::string& out, std::uint64_t value, int width, HexCase letters) {
    const char* digits = letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Counts the digits needed, at least one so that 0 gives "0". 0x1F with width 4 counts 2, gets
    // two zeros and becomes "001F".
    int count = 1;
    while (count < 16 && (value >> (4 * count)) != 0) ++count;
    for (int i = count; i < width; ++i) out += '0';
    for (int shift = 4 * (count - 1); shift >= 0; shift -= 4) out += digits[(value >> shift) & 15];
}

std::string hexDigits(std::uint64_t value, int width) {
    std::string out;
    appendHex(out, value, width);
    return out;
}

std::string hexNumber(std::uint64_t value, int width) {
    std::string out = "0x";
    appendHex(out, value, width);
    return out;
}

}  // namespace cab
