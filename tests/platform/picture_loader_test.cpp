/*
 * Checks the decoding of pictures from bytes and from files: what is accepted, what is refused,
 * and which result each refusal gives. Bitmaps and icons are built in memory from an indexed
 * image, which then serves as the expected answer, while GIFs and JPEGs come from the data folder.
 * Tests that need files of their own run in a fixture with a fresh folder, and the rest call the
 * decoder directly. A refused load must also leave the caller's reference empty, so several tests
 * pass in a reference that already holds a picture.
 */
#include "platform/os/picture_loader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "tests/platform/support/picture_bytes.h"

namespace cab::os {
namespace {

using test::BmpStorage;
using test::IndexedImage;
using test::Rgb;
namespace fs = std::filesystem;

// Adjacent literals are joined by the compiler, so the macro has to expand to a string literal.
const std::string Data = CABINET_SOURCE_DIR "/tests/platform/data/";

// Each channel is either 0 or 255, values that survive being stored in five or six bits. The
// 16-bit bitmaps can therefore be compared exactly.
std::vector<Rgb> eightColours() {
    return {{0, 0, 0},   {255, 255, 255}, {255, 0, 0},   {0, 255, 0},
            {0, 0, 255}, {255, 255, 0},   {0, 255, 255}, {255, 0, 255}};
}

// Red climbs from 0 to 255, green falls from 255 and blue wraps modulo 256. With 16 entries, entry
// 1 is (17, 254, 7). Up to 256 entries no two share a red value, so a wrong index shows up as a
// wrong colour.
std::vector<Rgb> paletteOf(int count) {
    std::vector<Rgb> p;
    // The divisor is kept at 1 or more, as a palette of one colour would otherwise divide by zero.
    for (int i = 0; i < count; ++i)
        p.push_back({static_cast<std::uint8_t>(i * 255 / std::max(count - 1, 1)),
                     static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)});
    return p;
}

// 13 × 7, so that no row fills whole 32-bit words: the left half in runs of three, the right half
// changing at every pixel, spread over the whole palette.
IndexedImage pattern(std::vector<Rgb> palette) {
    // The palette must not be empty, because its size is the divisor for every index below.
    IndexedImage image{13, 7, std::move(palette), {}};
    // Read from the image, since the parameter has just been moved from.
    const auto n = static_cast<int>(image.palette.size());
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // On row 0 the left half gives 0, 0, 0, 1, 1, 1 and the right half starts at 42. The
            // runs give the RLE encodings something to compress, and the changing pixels give them
            // stretches that cannot be.
            const int v = x < image.width / 2 ? x / 3 + y : x * 7 + y;
            // 37 is odd, so for palettes of 2, 8, 16 or 256 colours it shares no factor with the
            // size and neighbouring values land on different entries. With 256 colours, 42 becomes
            // 1554 % 256 = 18 and the next pixel's 49 becomes 21.
            image.indices.push_back(static_cast<std::uint8_t>(v * 37 % n));
        }
    return image;
}

struct Pixel {
    std::uint8_t r, g, b, a;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

Pixel pixelAt(const Picture& p, int x, int y) {
    // Rows follow each other without padding, four bytes to a pixel. In a picture 13 wide, (2, 1)
    // starts at byte (13 + 2) * 4 = 60. The coordinates are not checked, so callers must stay
    // inside the picture.
    const std::uint8_t* px = p.pixels().data() + (static_cast<std::size_t>(y) * p.width() + x) * 4;
    return {px[0], px[1], px[2], px[3]};
}

std::ostream& operator<<(std::ostream& o, const Pixel& p) {
    // The unary plus promotes each byte to int; without it the stream would print characters
    // instead of numbers.
    return o << "(" << +p.r << "," << +p.g << "," << +p.b << "," << +p.a << ")";
}

// A failed ASSERT here leaves only this helper, and the calling test goes on. The sizes are
// compared first so that the loop cannot read past the pixel buffer.
void expectPixels(const Picture& p, const IndexedImage& image) {
    ASSERT_EQ(p.width(), image.width);
    ASSERT_EQ(p.height(), image.height);
    ASSERT_EQ(p.pixels().size(), static_cast<std::size_t>(image.width * image.height * 4));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const Rgb c = image.at(x, y);
            // Bitmaps carry no transparency in these tests, so every pixel has to come back
            // opaque.
            ASSERT_EQ(pixelAt(p, x, y), (Pixel{c.r, c.g, c.b, 255})) << "at " << x << "," << y;
        }
}

// The tolerance is for colours changed by lossy compression. Alpha has to match exactly.
void expectNear(Pixel actual, Pixel expected, int tolerance) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << actual;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << actual;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << actual;
    EXPECT_EQ(actual.a, expected.a) << actual;
}

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t keep) {
    // A length beyond the current size would append zeros instead of cutting, so callers must pass
    // no more than the size.
    bytes.resize(keep);
    return bytes;
}

// Produces a well-formed PNG through the picture's own encoder. The tests need one that is valid,
// so that it is refused for its format and not for damage.
std::vector<std::uint8_t> pngBytes() {
    const Ref<Picture> p =
        makeRef<Picture>(PictureType::Bitmap, "bmp", 1, 1, std::vector<std::uint8_t>{1, 2, 3, 255}, 96);
    std::vector<std::uint8_t> png;
    EXPECT_EQ(p->encodePng(png), hr::Ok);
    return png;
}

// A folder of its own for every test, removed afterwards.
class PictureFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        static std::atomic<int> serial{0};
        // The process id separates test programs running at the same time, and the serial number
        // separates the tests within one process.
        dir_ = fs::temp_directory_path() /
               ("cabinet-pictures-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        // Removing entries needs write and search permission on the folder itself, so these are
        // restored first. The error code overloads keep a failed clean-up from throwing.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }
    std::string file(const std::string& name, std::span<const std::uint8_t> bytes) {
        const std::string path = (dir_ / name).string();
        test::writeFile(path, bytes);
        return path;
    }
    // Only forms the name and creates nothing, which suits files that must be missing or are made
    // in some other way.
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

struct BitmapCase {
    const char* name;
    BmpStorage storage;
    int bits;
    std::vector<Rgb> palette;
    bool topDown = false;
};

TEST(DecodePicture, ReadsBitmapsOfEveryDepthAndCompression) {
    // The 16-bit rows use the eight pure colours because five bits cannot hold the finer palettes:
    // 16 and 17 would both be stored as 2. The top-down rows check that the row order is taken
    // from the file.
    const std::vector<BitmapCase> cases = {
        {"1-bit", BmpStorage::Indexed, 1, {{10, 20, 30}, {250, 200, 0}}},
        {"4-bit", BmpStorage::Indexed, 4, paletteOf(16)},
        {"8-bit", BmpStorage::Indexed, 8, paletteOf(256)},
        {"8-bit top-down", BmpStorage::Indexed, 8, paletteOf(256), true},
        {"RLE4", BmpStorage::Rle4, 4, paletteOf(16)},
        {"RLE8", BmpStorage::Rle8, 8, paletteOf(256)},
        {"16-bit 5-5-5", BmpStorage::Rgb555, 16, eightColours()},
        {"16-bit 5-6-5 bitfields", BmpStorage::Bitfields565, 16, eightColours()},
        {"24-bit", BmpStorage::Rgb24, 24, paletteOf(256)},
        {"24-bit top-down", BmpStorage::Rgb24, 24, paletteOf(256), true},
        {"32-bit", BmpStorage::Rgb32, 32, paletteOf(256)},
    };
    for (const BitmapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const IndexedImage image = pattern(c.palette);
        Ref<Picture> p;
        ASSERT_EQ(decodePicture(test::bmpFile(image, c.storage, c.bits, c.topDown), p), hr::Ok);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->type(), PictureType::Bitmap);
        EXPECT_EQ(p->format(), "bmp");
        EXPECT_EQ(p->himetricWidth(), 344);   // 13 px: 343.96
        EXPECT_EQ(p->himetricHeight(), 185);  // 7 px: 185.21
        expectPixels(*p, image);
    }
}

TEST(DecodePicture, ReadsAnIconWithItsTransparency) {
    IndexedImage image{16, 16, eightColours(), {}};
    std::vector<std::uint8_t> alpha;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            image.indices.push_back(static_cast<std::uint8_t>((x + y) % 8));
            // The top left 4 × 4 corner is clear, the last column is half transparent and the rest
            // is opaque, so an alpha that is merely on or off would be noticed.
            alpha.push_back(x < 4 && y < 4 ? 0 : (x == 15 ? 128 : 255));
        }
    Ref<Picture> p;
    ASSERT_EQ(decodePicture(test::iconFile(image, alpha), p), hr::Ok);
    EXPECT_EQ(p->type(), PictureType::Icon);
    EXPECT_EQ(p->format(), "ico");
    EXPECT_EQ(p->width(), 16);
    EXPECT_EQ(p->height(), 16);
    EXPECT_EQ(p->himetricWidth(), 423);
    EXPECT_EQ(p->himetricHeight(), 423);
    EXPECT_EQ(getProperty(p.get(), Picture::TypeId, "Type").i2(), 3);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Rgb c = image.at(x, y);
            const std::uint8_t a = alpha[static_cast<std::size_t>(y * 16 + x)];
            const Pixel got = pixelAt(*p, x, y);
            EXPECT_EQ(got.a, a) << x << "," << y;
            // Under a fully clear pixel the colour has no visible effect, so only its alpha is
            // checked.
            if (a != 0) {
                EXPECT_EQ(got, (Pixel{c.r, c.g, c.b, a})) << x << "," << y;
            }
        }
}

TEST(DecodePicture, MeasuresHimetricAtTheScreensDensity) {
    const IndexedImage image = pattern(eightColours());
    // Sizes are pixels * 2540 / dpi, rounded to the nearest: 13 px at 120 dpi is 275.17 and gives
    // 275, while at 72 dpi it is 458.61 and gives 459.
    for (const auto& [dpi, width, height] :
         {std::tuple{96, 344, 185}, std::tuple{120, 275, 148}, std::tuple{72, 459, 247}}) {
        Ref<Picture> p;
        ASSERT_EQ(decodePicture(test::bmpFile(image, BmpStorage::Rgb24), p, dpi), hr::Ok);
        EXPECT_EQ(p->himetricWidth(), width) << dpi;
        EXPECT_EQ(p->himetricHeight(), height) << dpi;
        EXPECT_EQ(getProperty(p.get(), Picture::WidthId, "Width").i4(), width) << dpi;
        EXPECT_EQ(getProperty(p.get(), Picture::HeightId, "Height").i4(), height) << dpi;
    }
    Ref<Picture> p;
    // A density of zero cannot serve as a divisor. It is reported as a bad argument, distinct from
    // a bad picture.
    EXPECT_EQ(decodePicture(test::bmpFile(image, BmpStorage::Rgb24), p, 0), hr::InvalidArg);
    EXPECT_FALSE(p);
}

TEST_F(PictureFiles, LoadsGifsWithTransparencyAsBitmaps) {
    Ref<Picture> p;
    ASSERT_EQ(loadPicture(Data + "halves_16x8.gif", p), hr::Ok);
    EXPECT_EQ(p->type(), PictureType::Bitmap);
    EXPECT_EQ(p->format(), "gif");
    EXPECT_EQ(p->width(), 16);
    EXPECT_EQ(p->height(), 8);
    EXPECT_EQ(p->himetricWidth(), 423);
    EXPECT_EQ(p->himetricHeight(), 212);
    // The clear pixel keeps its zero alpha although the type is Bitmap. The points at x = 7 and x
    // = 8 lie on either side of the edge between red and blue.
    EXPECT_EQ(pixelAt(*p, 0, 0).a, 0);
    EXPECT_EQ(pixelAt(*p, 1, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*p, 7, 7), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*p, 8, 0), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(*p, 15, 7), (Pixel{0, 0, 255, 255}));
}

TEST_F(PictureFiles, TakesTheFirstFrameOfAnAnimatedGif) {
    Ref<Picture> p;
    ASSERT_EQ(loadPicture(Data + "animated_8x8.gif", p), hr::Ok);
    EXPECT_EQ(p->width(), 8);
    EXPECT_EQ(p->height(), 8);
    EXPECT_EQ(pixelAt(*p, 0, 0), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(*p, 7, 7), (Pixel{0, 255, 0, 255}));
}

TEST_F(PictureFiles, LoadsBaselineAndProgressiveJpegs) {
    for (const char* name : {"halves_16x16.jpg", "halves_16x16_progressive.jpg"}) {
        SCOPED_TRACE(name);
        Ref<Picture> p;
        ASSERT_EQ(loadPicture(Data + name, p), hr::Ok);
        EXPECT_EQ(p->type(), PictureType::Bitmap);
        EXPECT_EQ(p->format(), "jpeg");
        EXPECT_EQ(p->width(), 16);
        EXPECT_EQ(p->height(), 16);
        EXPECT_EQ(p->himetricWidth(), 423);
        EXPECT_EQ(p->himetricHeight(), 423);
        // JPEG is lossy, so the colours may be off by up to 8 a channel. Both points lie well away
        // from the middle, where the two halves could bleed into each other.
        expectNear(pixelAt(*p, 2, 5), {255, 0, 0, 255}, 8);
        expectNear(pixelAt(*p, 13, 10), {0, 0, 255, 255}, 8);
    }
}

TEST_F(PictureFiles, TellsTheFormatByContentNotByName) {
    const IndexedImage image = pattern(eightColours());
    Ref<Picture> p;
    ASSERT_EQ(loadPicture(file("bitmap.gif", test::bmpFile(image, BmpStorage::Rgb24)), p), hr::Ok);
    EXPECT_EQ(p->format(), "bmp");
    expectPixels(*p, image);

    ASSERT_EQ(loadPicture(file("really-a-gif.jpg", test::readFile(Data + "halves_16x8.gif")), p), hr::Ok);
    EXPECT_EQ(p->format(), "gif");

    // The reference still holds the GIF loaded above, so this also shows that a refusal empties
    // it.
    EXPECT_EQ(loadPicture(file("portable.bmp", pngBytes()), p), InvalidPicture);
    EXPECT_FALSE(p);
}

TEST(DecodePicture, RefusesWhatIsNotAWholePictureOfAnAcceptedFormat) {
    const IndexedImage image = pattern(paletteOf(256));
    const std::vector<std::uint8_t> bmp24 = test::bmpFile(image, BmpStorage::Rgb24);
    const std::vector<std::uint8_t> bmp1 =
        test::bmpFile(pattern({{0, 0, 0}, {255, 255, 255}}), BmpStorage::Indexed, 1);
    const std::vector<std::uint8_t> rle8 = test::bmpFile(image, BmpStorage::Rle8);
    // File header, info header and 256 colours of four bytes make 1078 bytes. The RLE8 case below
    // halves only what follows them, which leaves the headers and the palette whole.
    const std::size_t rle8Pixels = 14 + 40 + 256 * 4;
    const std::vector<std::uint8_t> gif = test::readFile(Data + "halves_16x8.gif");
    const std::vector<std::uint8_t> jpeg = test::readFile(Data + "halves_16x16.jpg");
    const std::vector<std::uint8_t> progressive = test::readFile(Data + "halves_16x16_progressive.jpg");
    IndexedImage iconImage{4, 4, eightColours(), std::vector<std::uint8_t>(16, 2)};
    const std::vector<std::uint8_t> icon = test::iconFile(iconImage, std::vector<std::uint8_t>(16, 255));

    std::vector<std::uint8_t> cursor = icon;
    // The second word of the header tells icons (1) from cursors (2); everything else stays a
    // valid icon.
    cursor[2] = 2;
    std::vector<std::uint8_t> iconBeyondItsFile = icon;
    iconBeyondItsFile[21] = 0x7F;  // the image's offset, far past the end
    std::vector<std::uint8_t> oddDepth = bmp24;
    // Byte 28 is the low byte of the bits per pixel, so the depth changes from 24 to 7.
    oddDepth[28] = 7;
    // Headers whose claims the module would size buffers of gigabytes by.
    std::vector<std::uint8_t> hugeHeader = bmp24;
    // These are the upper three bytes of the little-endian info header size. The low byte stays
    // 40, which makes the size 0xFFFFFF28.
    hugeHeader[15] = hugeHeader[16] = hugeHeader[17] = 0xFF;
    std::vector<std::uint8_t> dataBeyondTheFile = bmp24;
    // The highest byte of the offset to the pixels, which moves their start to 0x7F000000 or
    // beyond.
    dataBeyondTheFile[13] = 0x7F;
    std::vector<std::uint8_t> paletteBeyondTheDepth = bmp1;
    // Bytes 46 to 49 hold the number of colours used, while one bit per pixel can address only
    // two.
    for (int i = 46; i < 50; ++i) paletteBeyondTheDepth[static_cast<std::size_t>(i)] = 0xFD;
    // The header and the colour table, then noise where the image should start.
    const std::size_t colourTable = (gif[10] & 0x80) ? 3u << ((gif[10] & 7) + 1) : 0;
    // The header and screen descriptor take 13 bytes. The low three bits of byte 10 give the
    // table's size: a value of 1 means 3 << 2 = 12 bytes, or four colours.
    std::vector<std::uint8_t> gifNoise = cut(gif, 13 + colourTable);
    // The first byte of noise is 5, which is none of the values that open a GIF block (0x21, 0x2C,
    // 0x3B).
    for (int i = 0; i < 40; ++i) gifNoise.push_back(static_cast<std::uint8_t>(i * 73 + 5));

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // Some cuts follow from the row layout: a 24-bit row of 13 pixels takes 39 bytes and is padded
    // to 40, and a 1-bit row takes two bytes and is padded to 4. A JPEG's end marker is its last
    // two bytes.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"text", test::bytesOf("Orm_Cabinet picture: none\r\n")},
        {"PNG", pngBytes()},
        {"cursor", cursor},
        {"icon listing no image", {0, 0, 1, 0, 0, 0}},
        {"icon whose image lies beyond the file", iconBeyondItsFile},
        {"truncated icon", cut(icon, icon.size() - 24)},
        {"BM and nothing", test::bytesOf("BM")},
        {"bitmap of 7 bits per pixel", oddDepth},
        {"bitmap of width 0", test::bmpClaiming(0, 8, 96)},
        {"bitmap header of 4 GiB", hugeHeader},
        {"bitmap whose pixels start beyond the file", dataBeyondTheFile},
        {"bitmap of 1 bit with 0xFDFDFDFD colours", paletteBeyondTheDepth},
        {"truncated 24-bit bitmap", cut(bmp24, bmp24.size() * 2 / 3)},
        {"24-bit bitmap missing its last row", cut(bmp24, bmp24.size() - 40)},
        {"truncated 1-bit bitmap", cut(bmp1, bmp1.size() - 4)},
        {"truncated RLE8 bitmap", cut(rle8, rle8Pixels + (rle8.size() - rle8Pixels) / 2)},
        {"bitmap header only", cut(bmp24, 54)},
        {"bitmap claiming 100000 x 100000", test::bmpClaiming(100000, 100000, 64)},
        {"bitmap 100000 wide, whole", test::bmpClaiming(100000, 1, 300000)},
        {"GIF header only", cut(gif, 13)},
        {"truncated GIF", cut(gif, gif.size() * 2 / 3)},
        {"GIF without its trailer", cut(gif, gif.size() - 1)},
        {"GIF with noise for its image", gifNoise},
        {"truncated JPEG", cut(jpeg, jpeg.size() - 20)},
        {"JPEG without its end marker", cut(jpeg, jpeg.size() - 2)},
        {"JPEG headers only", cut(jpeg, 160)},
        {"truncated progressive JPEG", cut(progressive, progressive.size() * 2 / 3)},
    };
    for (const Case& c : cases) {
        // The reference starts out holding a picture, so a refusal that merely left it alone would
        // fail the check below.
        Ref<Picture> p =
            makeRef<Picture>(PictureType::Bitmap, "bmp", 1, 1, std::vector<std::uint8_t>(4, 0), 96);
        EXPECT_EQ(decodePicture(c.bytes, p), InvalidPicture) << c.name;
        EXPECT_FALSE(p) << c.name;
    }
    // Pins the number itself, as the loop above would pass with any value of the constant. The low
    // word 0x1E1 is 481, Visual Basic's error for an invalid picture.
    EXPECT_EQ(InvalidPicture, hresultOf(0x800A01E1u));
}

TEST(DecodePicture, KeepsToTheLimitsItIsGiven) {
    const std::vector<std::uint8_t> bmp =
        test::bmpFile(pattern(eightColours()), BmpStorage::Rgb24);  // 13 x 7
    struct Case {
        const char* name;
        PictureLimits limits;
        bool loads;
    };
    // The limits are given as bytes, longest side and pixels. Each is tried at the exact value and
    // one below: 13 × 7 is 91 pixels, so a limit of 91 loads and 90 does not. The limits are thus
    // inclusive.
    for (const Case& c :
         {Case{"defaults", {}, true}, Case{"91 pixels", {1 << 20, 100, 91}, true},
          Case{"90 pixels", {1 << 20, 100, 90}, false}, Case{"13 wide", {1 << 20, 13, 1000}, true},
          Case{"12 wide", {1 << 20, 12, 1000}, false}, Case{"the file's size", {bmp.size(), 100, 1000}, true},
          Case{"a byte less", {bmp.size() - 1, 100, 1000}, false}}) {
        Ref<Picture> p;
        EXPECT_EQ(decodePicture(bmp, p, 96, c.limits), c.loads ? hr::Ok : InvalidPicture) << c.name;
        EXPECT_EQ(static_cast<bool>(p), c.loads) << c.name;
    }
}

TEST_F(PictureFiles, ReportsFilesThatAreMissingOrNotReadable) {
    Ref<Picture> p;
    EXPECT_EQ(loadPicture(path("nothing.bmp"), p), hr::FileNotFound);
    EXPECT_EQ(loadPicture("", p), hr::FileNotFound);
    const std::string plain = file("plain.bmp", test::bmpFile(pattern(eightColours()), BmpStorage::Rgb24));
    // The path leads through a plain file as if it were a folder, which counts as not found and
    // not as denied.
    EXPECT_EQ(loadPicture(plain + "/inside.bmp", p), hr::FileNotFound);
    fs::create_directory(path("folder.bmp"));
    // A folder exists but cannot be read as a file, so the result differs from that of a missing
    // name.
    EXPECT_EQ(loadPicture(path("folder.bmp"), p), hr::AccessDenied);
    EXPECT_FALSE(p);
}

TEST_F(PictureFiles, RefusesAFileWithoutReadPermission) {
    // Permission bits do not hold root back, so the load would succeed and the expectation would
    // fail.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string locked = file("locked.bmp", test::bmpFile(pattern(eightColours()), BmpStorage::Rgb24));
    fs::permissions(locked, fs::perms::none);
    Ref<Picture> p;
    EXPECT_EQ(loadPicture(locked, p), hr::AccessDenied);
}

TEST_F(PictureFiles, RefusesEmptyOversizedAndSpecialFilesWithoutWaiting) {
    Ref<Picture> p;
    EXPECT_EQ(loadPicture(file("empty.bmp", {}), p), InvalidPicture);

    // A bitmap signature in front of 33 MiB: refused for its size before anything is decoded.
    const std::string big = file("big.bmp", test::bytesOf("BM"));
    // Growing the file fills it with zeros, so 34603008 bytes need not be written out by the test.
    fs::resize_file(big, std::uintmax_t{33} << 20);
    EXPECT_EQ(loadPicture(big, p), InvalidPicture);

    // Nobody writes into this pipe; a blocking read would never return.
    const std::string pipe = path("pipe.bmp");
    // The owner may read and write the pipe, so the refusal comes from what it is and not from its
    // permissions.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(loadPicture(pipe, p), InvalidPicture);
    EXPECT_FALSE(p);
}

TEST_F(PictureFiles, LoadsABitmapFromAFileAsFromMemory) {
    const IndexedImage image = pattern(paletteOf(256));
    const std::vector<std::uint8_t> bytes = test::bmpFile(image, BmpStorage::Rle8);
    Ref<Picture> p;
    ASSERT_EQ(loadPicture(file("rle8.bmp", bytes), p, 120), hr::Ok);
    // The caller's reference is the only one left, so loading keeps no hold on the picture.
    EXPECT_EQ(p->refCount(), 1u);
    EXPECT_EQ(p->himetricWidth(), 275);
    expectPixels(*p, image);
    // The file is good and only the density is wrong, yet the picture from the first load must
    // still be let go.
    EXPECT_EQ(loadPicture(file("rle8.bmp", bytes), p, -1), hr::InvalidArg);
    EXPECT_FALSE(p);
}

}  // namespace
}  // namespace cab::os
