#include "platform/controls/caption.h"

#include "platform/automation/conversion.h"
#include "platform/automation/failure.h"
#include "platform/os/class_registry.h"

namespace cab::ctl {
namespace {
constexpr MemberInfo members[] = {
    {Caption::Background, "Background", GetPut, 0},
    {Caption::FontClassId, "FontClass", GetPut, 0},
    {Caption::AlignmentId, "Alignment", GetPut, 0},
    {Caption::TextKeyId, "TextKey", GetPut, 0},
    CAB_PLACED_CONTROL_MEMBERS,
};
}

Caption::Caption() : HostedChild("VWSIndex", members) {}

void Caption::restore(const fw::StoredSetting& s) {
    HostedChild::restore(s);
    if (s.name == "TextKey") textKey_ = toText(s.value).value;
    if (s.name == "Alignment") alignment_ = toInteger(s.value).value;
}

void Caption::invokeMember(const MemberInfo& member, InvokeKind kind, Arguments args, Variant* result) {
    if (invokePlacement(member, kind, args, result)) return;
    const bool put = kind == InvokeKind::PropertyPut;
    switch (member.id) {
        case Background:
            if (put) background_ = args.longValue(args.value());
            else *result = Variant::i4(background_);
            return;
        case FontClassId:
            if (put) fontClass_ = args.text(args.value());
            else *result = Variant::text(fontClass_);
            return;
        case AlignmentId:
            if (put) {
                const std::int16_t a = args.integer(args.value());
                if (a < 0 || a > 5) failWith(err::InvalidCall);
                alignment_ = a;
            } else {
                *result = Variant::i2(alignment_);
            }
            return;
        case TextKeyId:
            if (put) textKey_ = args.text(args.value());
            else *result = Variant::text(textKey_);
            return;
    }
}

void registerCaption() {
    os::ClassRegistry::instance().registerFactory(CLSID_Caption, ProgId_Caption,
                                                  os::factoryOf<Caption>([] { return makeRef<Caption>(); }));
}

}  // namespace cab::ctl
