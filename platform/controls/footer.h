#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/controls/footer_ids.h"
#include "platform/controls/hosted_control.h"

namespace cab::ctl {

inline constexpr std::int32_t KeyGrey = 0xC0C0C0;
inline constexpr std::int32_t KeyYellow = 0x00FFFF;
inline constexpr std::int32_t KeyRed = 0x0000FF;

// What a key's colour says, so that the key can say it without colour too: a fault (red) and a
// warning (yellow) each carry a sign of their own beside the colour.
enum class KeyAlarm { None, Warning, Fault };
[[nodiscard]] constexpr KeyAlarm keyAlarmOf(std::int32_t colour) {
    if (colour == KeyRed) return KeyAlarm::Fault;
    if (colour == KeyYellow) return KeyAlarm::Warning;
    return KeyAlarm::None;
}
[[nodiscard]] constexpr const char* keyAlarmName(KeyAlarm a) {
    return a == KeyAlarm::Fault ? "fault" : a == KeyAlarm::Warning ? "warning" : "none";
}

// One key of the footer bar.
struct FooterKey {
    bool enabled = false;
    std::int32_t color = KeyGrey;
    std::string picture;
    std::int16_t textNumber = 0;
};

// Our footer key bar: eleven keys, each switched on or off, coloured, with a picture and a text number.
// A key is active while it is switched on. Key indices arrive as Byte or Integer, by value or by
// reference; an index outside 1 to 11 fails with 9.
class Footer final : public HostedChild {
  public:
    static constexpr int KeyCount = 11;

    Footer();
    [[nodiscard]] std::string typeName() const override { return "Fußzeile"; }

    [[nodiscard]] const FooterKey& key(int k) const { return keys_[static_cast<std::size_t>(k - 1)]; }
    FooterKey& key(int k) { return keys_[static_cast<std::size_t>(k - 1)]; }

    // The operator presses key `k`: a switched-on key raises TasteClick; a switched-off one does nothing.
    // Returns whether the event was raised.
    bool press(std::int16_t k);
    // Raises TasteClick for any number, as a scenario may ask.
    void raiseClick(std::int16_t k);

    // Called after every change of a key (the host repaints).
    void setChangeListener(std::function<void(int key)> listener) { changed_ = std::move(listener); }

  private:
    void invokeMember(const MemberInfo& member, InvokeKind kind, const Arguments& args,
                      Variant* result) override;
    int keyIndex(const Arguments& args) const;

    std::array<FooterKey, KeyCount> keys_{};
    std::function<void(int)> changed_;
};

void registerFooter();

}  // namespace cab::ctl
