/*
 * Encodes a sample VersionInfo to bytes and decodes it again, then damages the bytes to see that
 * the decoder refuses them and names the reason in its error text. Both tests start from the same
 * sample, so a field added to the structure needs a value there to be covered by the round trip.
 */
#include "platform/os/version_info.h"

#include <gtest/gtest.h>

namespace cab::os {
namespace {

VersionInfo sample() {
    VersionInfo v;
    v.fileVersion = {2, 1, 0, 7};
    v.productVersion = {2, 1, 3, 0};
    v.language = 0x0407;
    v.codePage = 1200;
    // The table name repeats the two fields above in hexadecimal: language 0407, then code page
    // 1200 as 04B0.
    v.tableName = "040704B0";
    v.strings = {{"ProductName", "Thing"}, {"OLESelfRegister", ""}, {"Umlaut", "Größe"}};
    return v;
}

TEST(VersionInfo, RoundTripsAndTellsAnEmptyTextFromAMissingOne) {
    std::string error;
    const auto back = decodeVersionInfo(encodeVersionInfo(sample()), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, sample());
    EXPECT_EQ(back->text("OLESelfRegister"), "");
    EXPECT_EQ(back->text("Umlaut"), "Größe");
    // A missing name gives nullopt, whereas the stored empty text above gives a present but empty
    // value.
    EXPECT_EQ(back->text("CompanyName"), std::nullopt);
    EXPECT_EQ(versionText(back->fileVersion), "2.1.0.7");
}

TEST(VersionInfo, RefusesCutShortAndOverlongBlocks) {
    const std::string bytes = encodeVersionInfo(sample());
    // Tries each proper prefix, from no bytes at all to one byte short of the block.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::string error;
        EXPECT_FALSE(decodeVersionInfo(bytes.substr(0, n), error)) << n;
    }
    std::string error;
    EXPECT_FALSE(decodeVersionInfo(bytes + '\0', error));
    EXPECT_EQ(error, "bytes follow the version block");
    EXPECT_FALSE(decodeVersionInfo("VERX" + bytes.substr(4), error));
    EXPECT_EQ(error, "not a version block");
    std::string reserved = bytes;
    // A single changed byte keeps the length intact, so the refusal comes from the reserved bits.
    reserved[7] = 1;
    EXPECT_FALSE(decodeVersionInfo(reserved, error));
    EXPECT_EQ(error, "the version block's reserved bits are set");
}

}  // namespace
}  // namespace cab::os
