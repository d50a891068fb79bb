/*
 * Feeds byte strings straight to parseProfile, with no file or cache involved, and checks what the
 * resulting profile answers. Lookups ignore letter case and surrounding blanks and see just the
 * first of several sections or keys with one name. lines() in contrast lists every line, including
 * those no lookup reaches, with its kind and a read flag.
 */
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
    // y stands under the second [a]. Sections of one name are not merged, so the lookup sees the
    // first one alone.
    EXPECT_EQ(profile->find("a", "y"), std::nullopt);
    EXPECT_EQ(profile->find("b", "x"), std::nullopt);
}

TEST(ProfileParser, ValuesPointIntoTheProfileAndLiveWithIt) {
    std::string bytes = "[S]\nk = \"v\" \n";
    const auto profile = parseProfile(bytes, "UTF-8");
    // If the profile still referred to the caller's bytes, the value read below would now be made
    // of # signs.
    bytes.assign(bytes.size(), '#');
    const auto value = profile->find("s", "K");
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, "v");
}

TEST(ProfileParser, CountsParsesAndRefusesAnUnknownCodePage) {
    const auto before = profileParseCount();
    (void)parseProfile("", "UTF-8");
    (void)parseProfile("[S]", "WINDOWS-1252");
    // An empty text counts as a parse too.
    EXPECT_EQ(profileParseCount() - before, 2u);
    EXPECT_THROW((void)parseProfile("[S]", "NO-SUCH-CODE-PAGE"), std::invalid_argument);
    // A UTF-8 byte order mark names the encoding by itself, yet it does not excuse an unknown code
    // page.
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

TEST(ProfileParser, ListsEveryLineAsAReadSeesIt) {
    using Kind = ProfileLine::Kind;
    const auto profile = parseProfile(
        "top=1\r\n; note\r\r\n[Main]\rA = 1\nA=2\nnoequals\n=x\n\n[main]\nB=3\n[Broken\nC=4\n[Other] "
        "x\nD=\"q\"\x1A",
        "UTF-8");
    struct Expected {
        int number;
        Kind kind;
        std::string_view section, key, value;
        bool read;
    };
    const Expected expected[] = {
        {1, Kind::Key, "", "top", "1", false},    {2, Kind::Comment, "", "", "", false},
        {3, Kind::Blank, "", "", "", false},      {4, Kind::Section, "Main", "", "", true},
        {5, Kind::Key, "Main", "A", "1", true},   {6, Kind::Key, "Main", "A", "2", false},
        {7, Kind::NoEquals, "", "", "", false},   {8, Kind::EmptyName, "", "", "", false},
        {9, Kind::Blank, "", "", "", false},      {10, Kind::Section, "main", "", "", false},
        {11, Kind::Key, "main", "B", "3", false}, {12, Kind::BrokenSection, "", "", "", false},
        {13, Kind::Key, "", "C", "4", false},     {14, Kind::Section, "Other", "", "", true},
        {15, Kind::Key, "Other", "D", "q", true},
    };
    const auto lines = profile->lines();
    // This must stop the test on a mismatch, as the loop indexes both lists with one counter.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        EXPECT_EQ(lines[i].number, expected[i].number);
        EXPECT_EQ(lines[i].kind, expected[i].kind);
        EXPECT_EQ(lines[i].section, expected[i].section);
        EXPECT_EQ(lines[i].key, expected[i].key);
        EXPECT_EQ(lines[i].value, expected[i].value);
        EXPECT_EQ(lines[i].read, expected[i].read);
    }
}

TEST(ProfileParser, RequestedNamesLoseTheirBlanks) {
    const auto profile = parseProfile("[Main]\nSpeed=1\n", "UTF-8");
    // The 1A byte is stripped from a requested name just like a space or a tab.
    EXPECT_TRUE(profile->hasSection(" \tmain\x1A"));
    EXPECT_EQ(profile->find("\fMain ", " speed\v"), "1");
    EXPECT_EQ(profile->find("Main", ""), std::nullopt);
    EXPECT_EQ(profile->find("", "Speed"), std::nullopt);
}

TEST(ProfileParser, AFileOfLoneCrsIsReadLineByLine) {
    std::string bytes = "[Main]\r";
    for (int k = 0; k < 20000; ++k) bytes += "K" + std::to_string(k) + "=" + std::to_string(k) + "\r";
    const auto profile = parseProfile(bytes, "UTF-8");
    EXPECT_EQ(profile->find("main", "k0"), "0");
    EXPECT_EQ(profile->find("main", "k19999"), "19999");
    // One header and 20000 keys make 20001 lines; the CR at the very end does not open another,
    // empty one.
    EXPECT_EQ(profile->lines().size(), 20001u);
}

}  // namespace
}  // namespace cab::os
