#include "host/text_table.h"

#include <gtest/gtest.h>

#include "tests/support/project_folder.h"

namespace cab::host {
namespace {

TEST(TextTable, ReadsEntriesAndSkipsCommentsBlanksAndLinesWithoutKey) {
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
    EXPECT_EQ(t.skippedLines(), 2);
}

TEST(TextTable, KeyTextsByNumberOrByPosition) {
    const TextTable t = TextTable::parse("F1 = Help\nF3 = Alarm test\nF11 = Exit\n1104 = Filler\n");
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

TEST(TextTable, AMissingFileIsAnEmptyTable) {
    const TextTable t = TextTable::read("no/such/folder/en.txt");
    EXPECT_EQ(t.size(), 0u);
    EXPECT_EQ(t.keyText(1, 10000), "[10000]");
}

TEST(TextTable, AFileLargerThanItsBoundCountsAsMissing) {
    const test::ProjectFolder folder;
    std::string text = "F1 = Help\n";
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
