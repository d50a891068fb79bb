// Calls on the page's children, one late-bound call each.
#include "control/cabinet.h"
#include "control/child_members.h"
#include "platform/automation/failure.h"
#include "platform/automation/late_binding.h"
#include "platform/automation/variant.h"

namespace cab {

// Counts from 1: index 1 is slot 0 and index 5 is slot 4. The reference points into the page's own
// storage, so assigning through it changes the page, and it must not outlive the page.
std::string& Cabinet::MaschinenBez(std::int32_t i) {
    if (i < 1 || i > 5) throw Failure::automation(err::SubscriptOutOfRange);
    return MaschinenBezStorage[static_cast<std::size_t>(i - 1)];
}

// The footer is looked up afresh on each call, and child() throws ObjectNotSet when the page has
// none, so callers run this inside a guarded statement.
void Cabinet::setKeyEnabled(std::uint8_t key, bool on) const {
    putProperty(child(page::Fusszeile), page::fusszeile::TasteEnabled, "TasteEnabled", Variant::ui1(key),
                Variant::boolean(on));
}

void Cabinet::setKeyTextNr(std::uint8_t key, std::int16_t number) const {
    putProperty(child(page::Fusszeile), page::fusszeile::TasteTextNr, "TasteTextNr", Variant::ui1(key),
                Variant::i2(number));
}

void Cabinet::setKeyPicture(std::uint8_t key, const std::string& picture) const {
    putProperty(child(page::Fusszeile), page::fusszeile::TasteBild, "TasteBild", Variant::ui1(key),
                Variant::text(picture));
}

void Cabinet::setHeaderTest(bool on) const {
    putProperty(child(page::Header), page::header::TestAnzeige, "TestAnzeige", Variant::boolean(on));
}

void Cabinet::setAlarmInfoTest(bool on) const {
    putProperty(child(page::VWAlarmInfo), page::alarminfo::TestMode, "TestMode", Variant::boolean(on));
}

// UserControl_Show switches the timer on as its last step; UserControl_Terminate switches it off
// as its first.
void Cabinet::setTimerEnabled(bool on) const {
    putProperty(child(page::Timer), page::timer::Enabled, "Enabled", Variant::boolean(on));
}

void Cabinet::callNextTestStep() const {
    callMethod(child(page::VWAlarmInfo), page::alarminfo::NextTestStep, "NextTestStep");
}

std::int16_t Cabinet::checkedTextNumber(std::int32_t number) {
    // Checked before the cast, which would otherwise change the number silently: 32767 passes,
    // 32768 fails with Overflow.
    if (number < INT16_MIN || number > INT16_MAX) throw Failure::automation(err::Overflow);
    return static_cast<std::int16_t>(number);
}

}  // namespace cab
