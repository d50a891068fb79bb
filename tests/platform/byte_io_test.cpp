/*
 * Checks the little-endian readers and writers for two kinds of binary data. ByteWriter and
 * ByteReader handle blocks whose fields follow one another behind a header, with errors collected
 * until end is called. StreamWriter and its reading functions handle streams of a fixed size whose
 * fields sit at given offsets. The tests pin down the exact bytes, the error texts and what
 * happens when data is too short or too long.
 */
#include "platform/os/byte_io.h"

#include <gtest/gtest.h>

namespace cab::os {
namespace {

TEST(ByteIo, FieldsRoundTripLittleEndian) {
    const Guid iid = Guid::of("{00020400-0000-0000-C000-000000000046}");
    ByteWriter w;
    w.header("TEST", 3);
    w.u32(0);  // filled in at the end
    w.u8(0xAB);
    w.u16(0x1234);
    w.i32(-2);
    w.guid(iid);
    w.text("Füße");
    // The total is known only now, so it goes into the place held at offset 8, right behind the 8
    // header bytes. It is 43 (0x2B): 8 + 4 + 1 + 2 + 4 + 16 for the fields up to the GUID, then a
    // 2-byte length and 6 bytes of UTF-8 text.
    w.patch32(8, static_cast<std::uint32_t>(w.size()));
    const std::string bytes = w.take();
    EXPECT_EQ(bytes.substr(0, 15), std::string("TEST\x03\x00\x00\x00\x2B\x00\x00\x00\xAB\x34\x12", 15));

    // Fields carry no type marks, so they must be read in the order in which they were written.
    ByteReader r(bytes);
    std::string error;
    ASSERT_TRUE(r.header("TEST", 3, "test block", error)) << error;
    EXPECT_EQ(r.u32(), bytes.size());
    EXPECT_EQ(r.u8(), 0xABu);
    EXPECT_EQ(r.u16(), 0x1234u);
    EXPECT_EQ(r.i32(), -2);
    EXPECT_EQ(r.guid(), iid);
    EXPECT_EQ(r.text(), "Füße");
    EXPECT_TRUE(r.end("test block", error)) << error;
}

TEST(ByteIo, HeaderAndEndNameWhatIsWrong) {
    // The explicit lengths keep the zero bytes, at which a string built from a plain literal would
    // end.
    struct Case {
        std::string bytes;
        const char* error;
    } cases[] = {
        {"TEXT\x01\x00\x00\x00", "not a test block"},
        {"TES", "not a test block"},
        {std::string("TEST\x02\x00\x00\x00", 8), "test block format 2 is not known"},
        {std::string("TEST\x01\x00\x01\x00", 8), "the test block's reserved bits are set"},
        {std::string("TEST\x01\x00\x00\x00\x05", 9), "the test block is cut short"},
        {std::string("TEST\x01\x00\x00\x00\x05\x00\x00", 11), "bytes follow the test block"},
    };
    for (const Case& c : cases) {
        ByteReader r(c.bytes);
        std::string error;
        // A bad tag, format or reserved field is reported by header. The last two cases pass it
        // and fail in end: one byte is too few for the u16, three leave one over.
        if (r.header("TEST", 1, "test block", error)) {
            (void)r.u16();
            EXPECT_FALSE(r.end("test block", error)) << c.error;
        }
        EXPECT_EQ(error, c.error);
    }
}

TEST(ByteIo, ReadsPastTheEndGiveZerosAndFail) {
    ByteReader r(std::string_view("\x01\x02\x03", 3));
    EXPECT_EQ(r.u16(), 0x0201u);
    // One byte is left, too few for a u16. The read gives 0 rather than half a value, and the
    // failure sticks: the u8 after it gives 0 too, not the remaining 3.
    EXPECT_EQ(r.u16(), 0u);
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.u8(), 0u);
    EXPECT_EQ(r.take(0), "");
}

TEST(ByteIo, StreamsOfFixedSize) {
    const std::vector<std::uint8_t> stream =
        StreamWriter(16, "VWXY", 1).number(6, 0x0102, 2).text(8, 4, "abcdef").take();
    ASSERT_EQ(stream.size(), 16u);
    // Text takes a length byte and then its characters; with room for 4, "abcdef" is cut to
    // "abcd".
    EXPECT_EQ(littleEndianAt(stream, 6, 2), 0x0102u);
    EXPECT_EQ(streamText(stream, 8, 4), "abcd");
    EXPECT_EQ(streamText(stream, 8, 3), std::nullopt);  // its length byte says 4

    std::string error;
    EXPECT_TRUE(streamHeader(stream, 16, "VWXY", 1, "a test stream", error)) << error;
    // The size is checked exactly, and the message names the expected size first. A wrong tag and
    // a wrong version share one message.
    EXPECT_FALSE(streamHeader(stream, 17, "VWXY", 1, "a test stream", error));
    EXPECT_EQ(error, "a test stream holds 17 bytes, not 16");
    EXPECT_FALSE(streamHeader(stream, 16, "VWXZ", 1, "a test stream", error));
    EXPECT_EQ(error, "not a test stream of a layout this control knows");
    EXPECT_FALSE(streamHeader(stream, 16, "VWXY", 2, "a test stream", error));
    EXPECT_EQ(error, "not a test stream of a layout this control knows");
}

}  // namespace
}  // namespace cab::os
