#include <gtest/gtest.h>

#include "platform/os/picture_loader.h"
#include "tests/platform/support/picture_bytes.h"

// The demo line's pictures are data that the page loads at run time; each must load with the
// loader the page uses, at the size its place on the page needs.
namespace cab::os {
namespace {

const std::string Demo = CABINET_SOURCE_DIR "/examples/demo-line/";

struct Rgba {
    int r, g, b, a;
};

Rgba at(const Picture& p, int x, int y) {
    const std::uint8_t* px = p.pixels().data() + (static_cast<std::size_t>(y) * p.width() + x) * 4;
    return {px[0], px[1], px[2], px[3]};
}

std::uint32_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8);
}

TEST(DemoPictures, TheBackgroundIsAScreenSizedRle8Bitmap) {
    const std::string path = Demo + "Orm_Cabinet/Orm_Cabinet.bmp";
    const std::vector<std::uint8_t> bytes = test::readFile(path);
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(le16(bytes, 28), 8u);  // bits per pixel
    EXPECT_EQ(le16(bytes, 30), 1u);  // BI_RLE8
    EXPECT_LT(bytes.size(), 200u * 1024u);

    Ref<Picture> p;
    ASSERT_EQ(loadPicture(path, p), hr::Ok);
    EXPECT_EQ(p->type(), PictureType::Bitmap);
    EXPECT_EQ(p->format(), "bmp");
    EXPECT_EQ(p->width(), 1280);
    EXPECT_EQ(p->height(), 1024);
    EXPECT_EQ(p->himetricWidth(), 33867);
    EXPECT_EQ(p->himetricHeight(), 27093);
    // A high-performance HMI's background: a neutral mid grey everywhere, so that colour on the page
    // always means an abnormal state.
    for (int y = 0; y < p->height(); y += 7) {
        for (int x = 0; x < p->width(); x += 7) {
            const Rgba c = at(*p, x, y);
            ASSERT_EQ(c.a, 255) << x << "," << y;
            ASSERT_TRUE(c.r == c.g && c.g == c.b) << "grey at " << x << "," << y;
            ASSERT_GE(c.r, 128) << "no dark background at " << x << "," << y;
            ASSERT_LE(c.r, 208) << "no glare at " << x << "," << y;
        }
    }
}

TEST(DemoPictures, EveryKeyIconExistsAtEveryResolutionAndSize) {
    struct Resolution {
        int columns, size;
    };
    for (const char* key :
         {"F_FollowUpMalFunction", "F_Exit", "F_Help", "F_Screen", "F_Machine", "F_Standstill", "F_Line"}) {
        for (const Resolution r : {Resolution{800, 40}, Resolution{1024, 51}, Resolution{1280, 64}}) {
            const std::string name = std::string(key) + "_" + std::to_string(r.columns) + ".gif";
            SCOPED_TRACE(name);
            Ref<Picture> p;
            ASSERT_EQ(loadPicture(Demo + "Standard/" + name, p), hr::Ok);
            EXPECT_EQ(p->format(), "gif");
            EXPECT_EQ(p->type(), PictureType::Bitmap);
            EXPECT_EQ(p->width(), r.size);
            EXPECT_EQ(p->height(), r.size);
            // The key's own colour shows around the drawing.
            EXPECT_EQ(at(*p, 0, 0).a, 0);
            int opaque = 0, coloured = 0;
            for (int y = 0; y < p->height(); ++y) {
                for (int x = 0; x < p->width(); ++x) {
                    const Rgba c = at(*p, x, y);
                    if (c.a != 255) continue;
                    ++opaque;
                    coloured += c.r != c.g || c.g != c.b;
                }
            }
            EXPECT_GT(opaque, r.size * r.size / 5);
            // A key's normal state: greys only; its colour and its sign tell a fault or a warning.
            EXPECT_EQ(coloured, 0);
        }
    }
}

TEST(DemoPictures, AlarmSymbolsAre24BitAndColouredByKind) {
    struct Symbol {
        const char* name;
        int x, y;
        bool (*colour)(Rgba);
    };
    const Symbol symbols[] = {
        {"AlarmH", 5, 12, [](Rgba c) { return c.r > 180 && c.g < 80 && c.b < 80; }},
        {"WarningW", 8, 19, [](Rgba c) { return c.r > 200 && c.g > 150 && c.b < 80; }},
        {"InfoI", 5, 12, [](Rgba c) { return c.b > 180 && c.r < 100; }},
    };
    for (const Symbol& s : symbols) {
        SCOPED_TRACE(s.name);
        const std::string path = Demo + "Symbols/" + s.name + ".bmp";
        EXPECT_EQ(le16(test::readFile(path), 28), 24u);
        Ref<Picture> p;
        ASSERT_EQ(loadPicture(path, p), hr::Ok);
        EXPECT_EQ(p->width(), 24);
        EXPECT_EQ(p->height(), 24);
        const Rgba corner = at(*p, 0, 0);
        EXPECT_EQ(corner.r + corner.g + corner.b, 3 * 255);
        const Rgba c = at(*p, s.x, s.y);
        EXPECT_TRUE(s.colour(c)) << c.r << "," << c.g << "," << c.b;
    }
}

}  // namespace
}  // namespace cab::os
