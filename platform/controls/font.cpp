/*
 * Answers late-bound gets and puts on a font's public fields, which the owning control also sets
 * directly. Values put by a page are converted by the argument helper before they are stored, and
 * no listener is told of a change.
 */
#include "platform/controls/font.h"

#include "platform/automation/failure.h"

namespace cab::ctl {
namespace {
constexpr MemberInfo members[] = {
    {Font::NameId, "Name", GetPut, 0},       {Font::SizeId, "Size", GetPut, 0},
    {Font::BoldId, "Bold", GetPut, 0},       {Font::WeightId, "Weight", GetPut, 0},
    {Font::CharsetId, "Charset", GetPut, 0},
};
}

Font::Font(std::string n, double s, bool b)
    : TableDispatch("Font", "Font", members), name(std::move(n)), size(s), bold(b) {}

void Font::invokeMember(const MemberInfo& member, InvokeKind kind, const Arguments& args, Variant* result) {
    const bool put = kind == InvokeKind::PropertyPut;
    switch (member.id) {
        case NameId:
            if (put)
                name = args.text(args.value());
            else
                *result = Variant::text(name);
            return;
        case SizeId:
            if (put) {
                const double s = args.number(args.value());
                // The same bounds as in the caption stream: above 0 and up to 2160 points. A
                // refused size leaves the old one.
                if (s <= 0 || s > 2160) failWith(err::InvalidCall);
                size = s;
            } else {
                *result = Variant::r8(size);
            }
            return;
        case BoldId:
            if (put)
                bold = args.boolean(args.value());
            else
                *result = Variant::boolean(bold);
            return;
        // Weight is only another view of the bold flag. A put of 600 or more sets it and reads
        // back as 700; a put of 500 clears it and reads back as 400.
        case WeightId:
            if (put)
                bold = args.integer(args.value()) >= 600;
            else
                *result = Variant::i2(bold ? 700 : 400);
            return;
        case CharsetId:
            if (put)
                charset = args.integer(args.value());
            else
                *result = Variant::i2(charset);
            return;
    }
}

}  // namespace cab::ctl
