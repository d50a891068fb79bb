/*
 * Checks that a ProfileCache keeps parsed files up to its capacity, drops the one loaded least
 * recently, and hands out profiles that stay usable after their entry is gone. Whether a load was
 * a hit is judged from outside, by comparing profileParseCount() before and after it. Each test
 * makes its own cache and writes its files into the fixture's folder.
 */
#include "platform/os/profile_cache.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "tests/platform/support/temp_folder.h"

namespace cab::os {
namespace {

class ProfileCacheTest : public ::testing::Test {
  protected:
    // Loads path and tells whether that took a parse.
    bool parsedOnLoad(ProfileCache& cache, const std::string& path) {
        // The counter runs on across caches and tests, so only the difference says anything about
        // this load.
        const auto before = profileParseCount();
        EXPECT_NE(cache.load(path), nullptr) << path;
        return profileParseCount() != before;
    }

    std::string file(const std::string& name) { return folder.write(name, "[S]\nname=" + name + "\n"); }

    test::TempFolder folder;
};

TEST_F(ProfileCacheTest, LeastRecentlyUsedFileGoesFirst) {
    ProfileCache cache(2, "UTF-8");
    const auto a = file("a.ini");
    const auto b = file("b.ini");
    const auto c = file("c.ini");
    EXPECT_TRUE(parsedOnLoad(cache, a));
    EXPECT_TRUE(parsedOnLoad(cache, b));
    EXPECT_FALSE(parsedOnLoad(cache, a));  // a is now the more recent of the two
    EXPECT_TRUE(parsedOnLoad(cache, c));   // b goes
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_FALSE(parsedOnLoad(cache, a));
    EXPECT_FALSE(parsedOnLoad(cache, c));
    // This load must come last: with two places, bringing b back pushes another entry out.
    EXPECT_TRUE(parsedOnLoad(cache, b));
}

TEST_F(ProfileCacheTest, HeldProfileOutlivesItsEntry) {
    ProfileCache cache(1, "UTF-8");
    const auto a = file("a.ini");
    const auto held = cache.load(a);
    ASSERT_NE(held, nullptr);
    (void)cache.load(file("b.ini"));
    // At capacity 1, loading b.ini has already pushed a.ini out, so held alone keeps the profile
    // alive.
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(held->find("s", "NAME"), "a.ini");
}

TEST_F(ProfileCacheTest, CapacityZeroParsesEveryTime) {
    ProfileCache cache(0, "UTF-8");
    const auto a = file("a.ini");
    EXPECT_TRUE(parsedOnLoad(cache, a));
    EXPECT_TRUE(parsedOnLoad(cache, a));
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(ProfileCacheTest, UnreadableFileIsNullAndDropsItsEntry) {
    ProfileCache cache(4, "UTF-8");
    const auto a = file("a.ini");
    EXPECT_NE(cache.load(a), nullptr);
    std::filesystem::remove(a);
    EXPECT_EQ(cache.load(a), nullptr);
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.load(folder.path().string()), nullptr);
    EXPECT_EQ(cache.load(""), nullptr);
}

TEST_F(ProfileCacheTest, CodePageChangeDropsEverythingAndAWrongOneIsRefused) {
    EXPECT_THROW(ProfileCache(4, "NO-SUCH-CODE-PAGE"), std::invalid_argument);
    ProfileCache cache(4, "UTF-8");
    const auto path = folder.write("l.ini", "[S]\nk=\xE4\n");
    // A lone E4 byte is not valid UTF-8 and decodes to U+FFFD; in ISO-8859-1 the same byte is ä,
    // so the last check proves a fresh parse.
    EXPECT_EQ(cache.load(path)->find("S", "k"), "\uFFFD");
    EXPECT_THROW(cache.setCodePage("NO-SUCH-CODE-PAGE"), std::invalid_argument);
    // A refused code page must leave both the entries and the setting as they were.
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.codePage(), "UTF-8");
    cache.setCodePage("ISO-8859-1");
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.codePage(), "ISO-8859-1");
    EXPECT_EQ(cache.load(path)->find("S", "k"), "ä");
}

}  // namespace
}  // namespace cab::os
