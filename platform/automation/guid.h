#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cab {

// A class or interface identity in the registry notation {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    // Accepts the braced or the bare form, hex digits of either case; anything else gives nullopt.
    static std::optional<Guid> parse(std::string_view text);
    // Parses a literal that the program itself spells; a malformed literal is a programming error.
    static Guid of(std::string_view text);

    // Upper case, braced, as registry files write it.
    [[nodiscard]] std::string toString() const;
    // The 16 bytes as they lie in memory on a little-endian station.
    [[nodiscard]] std::array<std::uint8_t, 16> bytes() const;

    friend bool operator==(const Guid&, const Guid&) = default;
    friend auto operator<=>(const Guid&, const Guid&) = default;
};

}  // namespace cab
