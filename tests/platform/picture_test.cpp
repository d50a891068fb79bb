/*
 * Tests the picture object itself, apart from any loading: its conversion to HIMETRIC, the members
 * it offers to late-bound callers, its interface identity and its PNG output. Nearly all of them
 * build the same picture of six pixels from raw RGBA bytes, so sizes and bytes can be worked out
 * by hand. The PNG is decoded again with gdk-pixbuf, so the encoder is checked by a separate
 * reader.
 */
#include "platform/os/picture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "platform/automation/late_binding.h"

namespace cab::os {
namespace {

// 3 × 2: red, green, blue over a half-transparent white, a clear black and an opaque grey.
std::vector<std::uint8_t> sixPixels() {
    // Four bytes per pixel in the order red, green, blue, alpha, twelve bytes to a row. The partly
    // and fully clear pixels would reveal colours multiplied by their alpha.
    return {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128, 0, 0, 0, 0, 90, 90, 90, 255};
}

Ref<Picture> smallPicture(PictureType type = PictureType::Bitmap, int dotsPerInch = 96) {
    // The format name follows the type, so an icon is never labelled as a bitmap.
    return makeRef<Picture>(type, type == PictureType::Icon ? "ico" : "bmp", 3, 2, sixPixels(), dotsPerInch);
}

TEST(Himetric, IsPixelsAtTheScreensDensityRoundedToTheNearest) {
    struct Case {
        std::int32_t pixels, dpi, himetric;
    };
    // An inch is 2540 HIMETRIC units, so 16 px at 96 dpi is 423.33 and gives 423, while 1280 px is
    // 33866.67 and gives 33867.
    for (const Case c :
         {Case{16, 96, 423}, Case{1280, 96, 33867}, Case{1024, 96, 27093}, Case{64, 96, 1693},
          Case{12, 96, 318},  // 317.5 rounds up
          Case{1, 96, 26}, Case{0, 96, 0}, Case{16, 120, 339}, Case{16, 72, 564}, Case{1280, 120, 27093}})
        EXPECT_EQ(himetricFromPixels(c.pixels, c.dpi), c.himetric)
            << c.pixels << " px at " << c.dpi << " dpi";
}

TEST(Picture, KnowsItsTypeSizesAndPixels) {
    const Ref<Picture> p = smallPicture(PictureType::Icon, 120);
    EXPECT_EQ(p->type(), PictureType::Icon);
    EXPECT_EQ(p->format(), "ico");
    EXPECT_EQ(p->width(), 3);
    EXPECT_EQ(p->height(), 2);
    EXPECT_EQ(p->himetricWidth(), 64);  // 63.5
    EXPECT_EQ(p->himetricHeight(), 42);
    EXPECT_EQ(std::vector<std::uint8_t>(p->pixels().begin(), p->pixels().end()), sixPixels());
    EXPECT_EQ(p->typeName(), "Picture");
}

TEST(Picture, AnswersTheStandardPictureMembersByNameAndId) {
    const Ref<Picture> p = smallPicture();
    struct Case {
        const char* name;
        DispId id;
        VarType type;
        std::int32_t value;
    };
    // Three pixels at 96 dpi are 79.375 units and two are 52.92, hence 79 and 53. The handle has
    // no fixed value, so the picture's own answer is what the property must repeat.
    for (const Case c :
         {Case{"Handle", 0, vt::I4, static_cast<std::int32_t>(p->handle())}, Case{"hPal", 2, vt::I4, 0},
          Case{"Type", 3, vt::I2, 1}, Case{"Width", 4, vt::I4, 79}, Case{"Height", 5, vt::I4, 53}}) {
        EXPECT_EQ(memberId(p.get(), c.name), c.id) << c.name;
        const Variant v = getProperty(p.get(), c.id, c.name);
        EXPECT_EQ(v.type(), c.type) << c.name;
        // Type is a 16-bit integer and the others are 32-bit, so the value has to be read by the
        // accessor of its own type.
        EXPECT_EQ(c.type == vt::I2 ? v.i2() : v.i4(), c.value) << c.name;
    }
    // Names are matched without regard to case, as late-bound callers may spell them in any way.
    EXPECT_EQ(memberId(p.get(), "WIDTH"), Picture::WidthId);
    EXPECT_EQ(getProperty(smallPicture(PictureType::Icon).get(), Picture::TypeId, "Type").i2(), 3);
}

TEST(Picture, MembersAreReadOnlyAndThereAreNoOthers) {
    const Ref<Picture> p = smallPicture();
    Variant value = Variant::i4(100);
    EXPECT_EQ(
        p->invoke(Picture::WidthId, InvokeKind::PropertyPut, std::span<Variant>(&value, 1), nullptr, nullptr),
        hr::MemberNotFound);
    Variant result;
    // The ids run 0, 2, 3, 4, 5; the gap at 1 must be answered as a missing member.
    EXPECT_EQ(p->invoke(1, InvokeKind::PropertyGet, {}, &result, nullptr), hr::MemberNotFound);
    DispId id = -1;
    EXPECT_EQ(p->idOfName("Render", id), hr::UnknownName);
    EXPECT_EQ(p->himetricWidth(), 79);
}

TEST(Picture, HandlesAreNonZeroAndDifferPerPicture) {
    // Both pictures are alive together, so neither could have taken over a handle the other had
    // given up.
    const Ref<Picture> a = smallPicture();
    const Ref<Picture> b = smallPicture();
    EXPECT_NE(a->handle(), 0u);
    EXPECT_NE(b->handle(), 0u);
    EXPECT_NE(a->handle(), b->handle());
}

TEST(Picture, IsSeenAsThePictureDispatchInterface) {
    const Ref<Picture> p = smallPicture();
    // The pointer is converted to the Dispatch base before it becomes void*, because untyped
    // pointers are compared without any adjustment for base classes.
    void* self = static_cast<Dispatch*>(p.get());
    EXPECT_EQ(IID_IPictureDisp.toString(), "{7BF80981-BF32-101A-8BBB-00AA00300CAB}");
    EXPECT_EQ(p->queryInterface(IID_IPictureDisp), self);
    EXPECT_EQ(p->queryInterface(IID_IDispatch), self);
    EXPECT_EQ(p->queryInterface(IID_IUnknown), self);
    EXPECT_EQ(p->queryInterface(Guid::of("{00020401-0000-0000-C000-000000000046}")), nullptr);

    // Three successful queries have left the count at 1, so queryInterface hands out a plain
    // pointer. The reference made by queryAs does count, until its block ends.
    EXPECT_EQ(p->refCount(), 1u);
    {
        const Ref<Dispatch> seen = queryAs<Dispatch>(p.get(), IID_IPictureDisp);
        EXPECT_EQ(p->refCount(), 2u);
    }
    EXPECT_EQ(p->refCount(), 1u);
}

TEST(Picture, EncodesItsPixelsAsPng) {
    const Ref<Picture> p = smallPicture();
    std::vector<std::uint8_t> png;
    ASSERT_EQ(p->encodePng(png), hr::Ok);
    const std::vector<std::uint8_t> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The comparison below reads eight bytes of the output, so the length has to be known first.
    ASSERT_GT(png.size(), signature.size());
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));

    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr));
    // Closing tells the loader that no more data follows, and it fails if the image was
    // incomplete.
    ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
    GdkPixbuf* back = gdk_pixbuf_loader_get_pixbuf(loader);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(gdk_pixbuf_get_width(back), 3);
    ASSERT_EQ(gdk_pixbuf_get_height(back), 2);
    ASSERT_EQ(gdk_pixbuf_get_n_channels(back), 4);
    const guint8* pixels = gdk_pixbuf_read_pixels(back);
    const int stride = gdk_pixbuf_get_rowstride(back);
    std::vector<std::uint8_t> decoded;
    // Rows may be padded in memory, so each starts at a multiple of the stride and only its 12
    // bytes of pixels are copied.
    for (int y = 0; y < 2; ++y) decoded.insert(decoded.end(), pixels + y * stride, pixels + y * stride + 12);
    // The loader owns the decoded image, so it is released only after the pixels have been copied.
    g_object_unref(loader);
    EXPECT_EQ(decoded, sixPixels());
}

}  // namespace
}  // namespace cab::os
