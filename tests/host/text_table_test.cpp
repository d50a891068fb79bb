/*
 * Checks how a text table turns `key = text` lines into entries and what a lookup gives when the
 * text is absent. Tables come from string literals, from files written into a test::ProjectFolder,
 * or from the demo line in the source tree, which is found through CABINET_SOURCE_DIR. The tests
 * share no state, so their order does not matter.
 */
#include "host/text_table.h"

#include <gtest/gtest.h>

#include "tests/support/project_folder.h"

namespace cab::host {
namespace {

TEST(TextTable, ReadsEntriesAndSkipsCommentsBlanksAndLinesWithoutKey) {
    // The literal opens with a byte order mark. Were it not dropped, the first line would no
    // longer begin with '#', and without a '=' it would count as a skipped line: 3 instead of 2.
    const TextTable t = TextTable::parse(
        "\xEF\xBB\xBF# a comment\n"
        "\n"
        "F1 = Help\r\n"
        "  1104=Filler  \n"
        "@Orm_Cabinet.0 = Cabinet = page\n"
        "no equals sign\n"
        " = no key\n"
        "1105 =\n");
    EXPECT_EQ(t.find("F1"), "Help");
    EXPECT_EQ(t.find("1104"), "Filler");
    EXPECT_EQ(t.find("@Orm_Cabinet.0"), "Cabinet = page");  // only the first '=' separates
    EXPECT_EQ(t.find("1105"), "");
    EXPECT_EQ(t.find("# a comment"), std::nullopt);
    EXPECT_EQ(t.size(), 4u);
    // The skipped two are the line without '=' and the one with nothing before it. Comments and
    // blank lines are not counted, and "1105 =" is an entry with an empty text.
    EXPECT_EQ(t.skippedLines(), 2);
}

TEST(TextTable, KeyTextsByNumberOrByPosition) {
    const TextTable t = TextTable::parse("F1 = Help\nF3 = Alarm test\nF11 = Exit\n1104 = Filler\n");
    // Number 10000 asks for the text under F and the key, 0 does the same but gives an empty text
    // when there is none, and other numbers are looked up themselves. A missing text shows as its
    // number in brackets, so a gap in a translation stays visible on the key.
    struct Case {
        int key;
        int number;
        const char* text;
    } cases[] = {
        {1, 10000, "Help"},  // the fixed text of the key's position
        {3, 10000, "Alarm test"},
        {2, 10000, "[10000]"},  // no fixed text for key 2 in this table
        {11, 0, "Exit"},        // a key the page gives no number
        {10, 0, ""},
        {4, 1104, "Filler"},
        {5, 1105, "[1105]"},
        {4, -1, "[-1]"},
    };
    for (const Case& c : cases) EXPECT_EQ(t.keyText(c.key, c.number), c.text) << c.key << " " << c.number;
}

TEST(TextTable, ShortTextsAndFilledInTexts) {
    const TextTable t = TextTable::parse(
        "F3 = Alarm test\nF3.short = Test\n1105 = Verschließer\n1105.short = Verschl.\n"
        "@Header.highAlarm = Alarm {alarm} ({machine}), {alarm}\n");
    EXPECT_EQ(t.keyShortText(3, 10000), "Test");
    EXPECT_EQ(t.keyShortText(5, 1105), "Verschl.");
    EXPECT_EQ(t.keyShortText(4, 1104), "");
    // The key exists, so the fallback "x" is not used, and {alarm} is filled in at both places.
    EXPECT_EQ(t.format("@Header.highAlarm", "x", {{"alarm", "4711"}, {"machine", "2"}}),
              "Alarm 4711 (2), 4711");
    EXPECT_EQ(t.format("@Header.test", "ALARM TEST"), "ALARM TEST");
    // A value that holds a placeholder of its own is not filled in again.
    EXPECT_EQ(t.format("@None", "{a}{b}", {{"a", "{b}"}, {"b", "B"}}), "{b}B");

    // A short text may belong to a number or to F3; F12 and x are reported instead, with lines
    // counted from 1.
    std::vector<TextTable::Issue> issues;
    (void)TextTable::parse("1105.short = a\nF3.short = b\nF12.short = c\nx.short = d\n", issues);
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].line, 3);
    EXPECT_EQ(issues[1].line, 4);
}

TEST(TextTable, AMissingFileIsAnEmptyTable) {
    const TextTable t = TextTable::read("no/such/folder/en.txt");
    EXPECT_EQ(t.size(), 0u);
    EXPECT_EQ(t.keyText(1, 10000), "[10000]");
}

TEST(TextTable, AFileLargerThanItsBoundCountsAsMissing) {
    const test::ProjectFolder folder;
    std::string text = "F1 = Help\n";
    // The padding is one long comment line, so the file has exactly MaxFileBytes bytes and still
    // holds its entry. The line break added below makes it one byte too large.
    text.resize(TextTable::MaxFileBytes, '#');
    folder.write("fits.txt", text);
    EXPECT_EQ(TextTable::read(folder.path() / "fits.txt").find("F1"), "Help");
    folder.write("large.txt", text + "\n");
    EXPECT_EQ(TextTable::read(folder.path() / "large.txt").size(), 0u);
}

TEST(TextTable, TheDemoLineHasAllThreeLanguagesForEveryKeyOfEveryMachine) {
    const std::filesystem::path demo = std::filesystem::path(CABINET_SOURCE_DIR) / "examples" / "demo-line";
    for (const char* language : {"en", "de", "ar"}) {
        const TextTable t = TextTable::read(textTableFile(demo, language));
        EXPECT_EQ(t.skippedLines(), 0) << language;
        EXPECT_TRUE(t.find("@Orm_Cabinet.0")) << language;
        for (int key : {1, 2, 3, 11})
            EXPECT_TRUE(t.find("F" + std::to_string(key))) << language << " F" << key;
        // The numbers run from 1104 for machine 1, key 4 to 1510 for machine 5, key 10: 35 texts
        // in each language.
        for (int machine = 1; machine <= 5; ++machine)
            for (int key = 4; key <= 10; ++key)
                EXPECT_TRUE(t.find(std::to_string(1000 + 100 * machine + key)))
                    << language << " " << machine << " " << key;
    }
    EXPECT_EQ(TextTable::read(textTableFile(demo, "en")).find("F1"), "Help");
}

TEST(TextTable, Languages) {
    EXPECT_TRUE(knownLanguage("en"));
    EXPECT_TRUE(knownLanguage("de"));
    EXPECT_TRUE(knownLanguage("ar"));
    EXPECT_FALSE(knownLanguage("fr"));
    EXPECT_FALSE(knownLanguage("../en"));
    EXPECT_TRUE(rightToLeftLanguage("ar"));
    EXPECT_FALSE(rightToLeftLanguage("de"));
}

}  // namespace
}  // namespace cab::host
