/*
 * Keeps the state of a bar of keys that pages read and change by key number, and raises a click
 * event when an enabled key is pressed. A member call is offered to the placement members first;
 * otherwise its index picks the key, and a put ends by telling the change listener which key
 * changed. Changes made through the non-const key() accessor bypass that listener.
 */
#include "platform/controls/footer.h"

#include "platform/automation/failure.h"
#include "platform/os/class_registry.h"

namespace cab::ctl {
namespace {
// The last number is how many index arguments a member takes: one, the key number, for the bar's
// own members.
constexpr MemberInfo members[] = {
    {footer::TasteEnabled, "TasteEnabled", GetPut, 1},
    {footer::TasteTextNr, "TasteTextNr", GetPut, 1},
    {footer::TasteFarbe, "TasteFarbe", GetPut, 1},
    {footer::TasteBild, "TasteBild", GetPut, 1},
    {footer::TasteFarbeAktuell, "TasteFarbeAktuell", GetOnly, 1},
    {footer::TasteAktiv, "TasteAktiv", GetOnly, 1},
    CAB_PLACED_CONTROL_MEMBERS,
};
}  // namespace

Footer::Footer() : HostedChild("Fußzeile", members) {}

int Footer::keyIndex(const Arguments& args) const {
    const Variant& index = args.index(0);
    const VarType base = index.baseType();
    // Other types are refused and not converted, so a Long or a text holding a valid number still
    // fails with a type mismatch.
    if (base != vt::UI1 && base != vt::I2) throw DispatchError{hr::TypeMismatch, {}};
    const int k = base == vt::UI1 ? index.ui1() : index.i2();
    if (k < 1 || k > KeyCount) failWith(err::SubscriptOutOfRange);
    return k;
}

void Footer::invokeMember(const MemberInfo& member, InvokeKind kind, const Arguments& args, Variant* result) {
    // Placement members carry no key number, so they must be answered before keyIndex asks for
    // one.
    if (invokePlacement(member, kind, args, result)) return;
    const int k = keyIndex(args);
    FooterKey& key = keys_[static_cast<std::size_t>(k - 1)];
    const bool put = kind == InvokeKind::PropertyPut;
    switch (member.id) {
        case footer::TasteEnabled:
            if (!put) return void(*result = Variant::boolean(key.enabled));
            key.enabled = args.boolean(args.value());
            break;
        case footer::TasteTextNr:
            if (!put) return void(*result = Variant::i2(key.textNumber));
            key.textNumber = args.integer(args.value());
            break;
        case footer::TasteFarbe:
            if (!put) return void(*result = Variant::i4(key.color));
            key.color = args.longValue(args.value());
            break;
        case footer::TasteBild:
            if (!put) return void(*result = Variant::text(key.picture));
            key.picture = args.text(args.value());
            break;
        case footer::TasteFarbeAktuell:
            *result = Variant::i4(key.color);
            return;
        case footer::TasteAktiv:
            *result = Variant::boolean(key.enabled);
            return;
    }
    // Only puts get here, since each get returns inside the switch. The listener runs even when
    // the new value equals the old, and gets the number counted from 1.
    if (changed_) changed_(k);
}

bool Footer::press(std::int16_t k) {
    if (k < 1 || k > KeyCount || !keys_[static_cast<std::size_t>(k - 1)].enabled) return false;
    raiseClick(k);
    return true;
}

void Footer::raiseClick(std::int16_t k) {
    // A sink may release the last outside reference to the bar during the event; this one keeps it
    // alive until the callback has been recorded.
    Ref<Footer> keep(this);
    // Sinks get a reference to this local and may write to it; raiseCallback then records what
    // they left there.
    std::int16_t number = k;
    raiseCallback(footer::TasteClick, "TasteClick", {Variant::refI2(&number)});
}

void registerFooter() {
    os::ClassRegistry::instance().registerFactory(CLSID_Footer, ProgId_Footer,
                                                  os::factoryOf<Footer>([] { return makeRef<Footer>(); }));
}

}  // namespace cab::ctl
