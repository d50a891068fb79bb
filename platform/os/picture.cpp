/*
 * Holds a decoded picture and answers for it as an automation object. The constructor fixes the
 * HIMETRIC size and the handle once, from the pixel size and the screen's resolution. Property
 * reads arrive at invokeMember by member id and return those stored values, while encodePng turns
 * the kept RGBA pixels into a PNG on each call.
 */
#include "platform/os/picture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <atomic>
#include <cassert>

namespace cab::os {
namespace {

constexpr MemberInfo Members[] = {
    {Picture::HandleId, "Handle", GetOnly, 0}, {Picture::PaletteId, "hPal", GetOnly, 0},
    {Picture::TypeId, "Type", GetOnly, 0},     {Picture::WidthId, "Width", GetOnly, 0},
    {Picture::HeightId, "Height", GetOnly, 0},
};

// Handles look like the system's: small, aligned, never zero.
std::uint32_t nextHandle() {
    static std::atomic<std::uint32_t> last{0x00010000u};
    // fetch_add returns the value before the addition, so 4 is added again: the first handle is
    // 0x00010004. When the counter wraps to 0, the next value, 4, is taken.
    std::uint32_t h = last.fetch_add(4u) + 4u;
    if (h == 0) h = last.fetch_add(4u) + 4u;
    return h;
}

}  // namespace

std::int32_t himetricFromPixels(std::int32_t pixels, std::int32_t dotsPerInch) {
    assert(dotsPerInch > 0);
    // Multiplied in 64 bits, since from 845,467 pixels on the product no longer fits in 32.
    const std::int64_t scaled = static_cast<std::int64_t>(pixels) * 2540;
    // Division truncates toward zero, so half the divisor is added away from zero first. At 96
    // dots per inch, 3 pixels give (7620 + 48) / 96 = 79, where the exact value is 79.375.
    const std::int64_t half = dotsPerInch / 2;
    return static_cast<std::int32_t>(scaled >= 0 ? (scaled + half) / dotsPerInch
                                                 : (scaled - half) / dotsPerInch);
}

Picture::Picture(PictureType type, std::string format, std::int32_t width, std::int32_t height,
                 std::vector<std::uint8_t> rgba, std::int32_t dotsPerInch)
    : TableDispatch("Picture", "Picture", Members),
      type_(type),
      format_(std::move(format)),
      width_(width),
      height_(height),
      himetricWidth_(himetricFromPixels(width, dotsPerInch)),
      himetricHeight_(himetricFromPixels(height, dotsPerInch)),
      handle_(nextHandle()),
      rgba_(std::move(rgba)) {
    assert(width > 0 && height > 0);
    // encodePng hands this buffer to the pixbuf with a row length of width × 4, so a shorter one
    // would be read past its end.
    assert(rgba_.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
}

void* Picture::queryInterface(const Guid& iid) {
    // The cast fixes which base address goes into the void pointer: a caller turns it back into a
    // Dispatch pointer.
    if (iid == IID_IPictureDisp) return static_cast<Dispatch*>(this);
    return Dispatch::queryInterface(iid);
}

void Picture::invokeMember(const MemberInfo& member, InvokeKind, const Arguments&, Variant* result) {
    if (!result) return;
    switch (member.id) {
        case HandleId:
            *result = Variant::i4(static_cast<std::int32_t>(handle_));
            break;
        case PaletteId:
            *result = Variant::i4(0);
            break;
        case TypeId:
            *result = Variant::i2(static_cast<std::int16_t>(type_));
            break;
        case WidthId:
            *result = Variant::i4(himetricWidth_);
            break;
        case HeightId:
            *result = Variant::i4(himetricHeight_);
            break;
        default:
            throw DispatchError{hr::MemberNotFound, {}};
    }
}

HResult Picture::encodePng(std::vector<std::uint8_t>& png) const {
    png.clear();
    // The pixbuf only borrows our pixels for the time of the save.
    GBytes* bytes = g_bytes_new_static(rgba_.data(), rgba_.size());
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, width_, height_, width_ * 4);
    // The pixbuf keeps its own reference to the bytes, so ours can go now, before the null check.
    g_bytes_unref(bytes);
    if (!pixbuf) return hr::OutOfMemory;

    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    const gboolean saved =
        gdk_pixbuf_save_to_bufferv(pixbuf, &buffer, &size, "png", nullptr, nullptr, &error);
    // Released before the result is looked at, so both outcomes free it.
    g_object_unref(pixbuf);
    if (!saved) {
        g_clear_error(&error);
        return hr::Fail;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(buffer);
    png.assign(data, data + size);
    g_free(buffer);
    return hr::Ok;
}

}  // namespace cab::os
