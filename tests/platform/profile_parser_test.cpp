#include "platform/os/profile_parser.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace cab::os {
namespace {

TEST(ProfileParser, IndexesEachDistinctSectionOnce) {
    const auto profile = parseProfile("top=1\n[A]\nx=1\n[b]\n[a]\ny=2\n[B ]\n[c\n[]\n", "UTF-8");
    EXPECT_EQ(profile->sectionCount(), 3u);  // A, b and the empty name; "[c" is no header
    EXPECT_EQ(profile->find("a", "x"), "1");
    EXPECT_EQ(profile->find("a", "y"), std::nullopt);
    EXPECT_EQ(profile->find("b", "x"), std::nullopt);
}

TEST(ProfileParser, ValuesPointIntoTheProfileAndLiveWithIt) {
    std::string bytes = "[S]\nk = \"v\" \n";
    const auto profile = parseProfile(bytes, "UTF-8");
    bytes.assign(bytes.size(), '#');
    const auto value = profile->find("s", "K");
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, "v");
}

TEST(ProfileParser, CountsParsesAndRefusesAnUnknownCodePage) {
    const auto before = profileParseCount();
    (void)parseProfile("", "UTF-8");
    (void)parseProfile("[S]", "WINDOWS-1252");
    EXPECT_EQ(profileParseCount() - before, 2u);
    EXPECT_THROW((void)parseProfile("[S]", "NO-SUCH-CODE-PAGE"), std::invalid_argument);
    EXPECT_THROW((void)parseProfile("\xEF\xBB\xBF[S]", "NO-SUCH-CODE-PAGE"), std::invalid_argument);
}

TEST(ProfileParser, ManySectionsAndKeysAllFound) {
    std::string bytes;
    for (int s = 0; s < 50; ++s) {
        bytes += "[Section" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 40; ++k)
            bytes += "Key" + std::to_string(k) + "=" + std::to_string(s * k) + "\r\n";
    }
    const auto profile = parseProfile(bytes, "UTF-8");
    EXPECT_EQ(profile->sectionCount(), 50u);
    for (int s = 0; s < 50; ++s)
        for (int k = 0; k < 40; ++k)
            EXPECT_EQ(profile->find("SECTION" + std::to_string(s), "key" + std::to_string(k)),
                      std::to_string(s * k));
}

}  // namespace
}  // namespace cab::os
