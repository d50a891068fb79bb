/*
 * Keeps a caption's text key, font class, alignment and background, which reach it by three
 * routes: the stored stream, the named settings applied while it is sited, and late-bound property
 * calls. The routes write into the same fields, so where they overlap the last to arrive wins. The
 * font itself lives in the shared base, which also answers the placement members.
 */
#include "platform/controls/caption.h"

#include "platform/automation/conversion.h"
#include "platform/automation/failure.h"
#include "platform/controls/caption_stream.h"
#include "platform/os/class_registry.h"

namespace cab::ctl {
namespace {
constexpr MemberInfo members[] = {
    {caption::Background, "Background", GetPut, 0},
    {Caption::FontClassId, "FontClass", GetPut, 0},
    {Caption::AlignmentId, "Alignment", GetPut, 0},
    {Caption::TextKeyId, "TextKey", GetPut, 0},
    CAB_PLACED_CONTROL_MEMBERS,
};
}

Caption::Caption() : HostedChild("VWSIndex", members) {}

// Each interface is a different base subobject, so the pointer must be cast to the one asked for
// before it becomes a void pointer.
void* Caption::queryInterface(const Guid& iid) {
    if (iid == fw::IID_StreamedControl) return static_cast<fw::StreamedControl*>(this);
    return HostedChild::queryInterface(iid);
}

HResult Caption::loadStream(std::span<const std::uint8_t> stream) {
    std::string error;
    const auto state = readCaptionStream(stream, error);
    // A refused stream returns before the first assignment, so the caption keeps all it had.
    if (!state) return hr::InvalidArg;
    stream_.assign(stream.begin(), stream.end());
    // The font object has no field for italic, underline, strikethrough or an exact weight, so
    // those survive only in the stream_ bytes kept above.
    font_->name = state->fontName;
    font_->size = state->fontSize;
    font_->bold = state->bold;
    font_->charset = state->fontCharset;
    alignment_ = state->alignment;
    background_ = state->background;
    textKey_ = state->textKey;
    fontClass_ = state->fontClass;
    return hr::Ok;
}

void Caption::restore(const fw::StoredSetting& s) {
    // The base takes the font settings; a name that neither level knows is passed over silently.
    HostedChild::restore(s);
    if (s.name == "TextKey") textKey_ = toText(s.value).value;
    if (s.name == "Alignment") alignment_ = toInteger(s.value).value;
}

void Caption::invokeMember(const MemberInfo& member, InvokeKind kind, const Arguments& args,
                           Variant* result) {
    // True means the base has already filled the result or done the put.
    if (invokePlacement(member, kind, args, result)) return;
    const bool put = kind == InvokeKind::PropertyPut;
    switch (member.id) {
        case caption::Background:
            if (put)
                background_ = args.longValue(args.value());
            else
                *result = Variant::i4(background_);
            return;
        case FontClassId:
            if (put)
                fontClass_ = args.text(args.value());
            else
                *result = Variant::text(fontClass_);
            return;
        case AlignmentId:
            if (put) {
                const std::int16_t a = args.integer(args.value());
                // Checked before the assignment, so a refused put leaves the old alignment: 5 is
                // stored, 6 and -1 fail.
                if (a < 0 || a > 5) failWith(err::InvalidCall);
                alignment_ = a;
            } else {
                *result = Variant::i2(alignment_);
            }
            return;
        case TextKeyId:
            if (put)
                textKey_ = args.text(args.value());
            else
                *result = Variant::text(textKey_);
            return;
    }
}

void registerCaption() {
    os::ClassRegistry::instance().registerFactory(CLSID_Caption, ProgId_Caption,
                                                  os::factoryOf<Caption>([] { return makeRef<Caption>(); }));
}

}  // namespace cab::ctl
