/*
 * Checks the reader for files of typed process variables, one "name type value" to a line. Most
 * tests hand text straight to parseVariables; those about size and missing files go through
 * readVariablesFile. Either way the result carries variables or an error, and a single bad line
 * leaves no variables at all.
 */
#include "platform/runtime/variables_file.h"

#include <gtest/gtest.h>

#include "tests/platform/support/temp_folder.h"

namespace cab::rt {
namespace {

TEST(VariablesFile, ReadsTypedVariablesAndSkipsCommentsAndBlankLines) {
    // The text mixes in what a real file may hold: repeated blanks, a CR LF line end, an indented
    // line and escaped quotes. The last line shows that BSTR may lack a value and then means empty
    // text, while I2 without one is an error.
    const auto f = parseVariables(
        "# line parameters\n\nparameter<.aufloesung>  I2  1024\r\n  parameter<.maschinenbez_1> BSTR \"Filler "
        "\\\"A\\\"\"\n"
        "parameter<.liniendisplay> BOOL TRUE\nx<.y> UI1 255\nx<.z> R8 -2.5e3\nx<.w> BSTR\n",
        "vars.txt");
    ASSERT_FALSE(f.error) << f.error->toString();
    ASSERT_EQ(f.variables.size(), 6u);
    EXPECT_EQ(f.variables[0].value, Variant::i2(1024));
    EXPECT_EQ(f.variables[1].value, Variant::text("Filler \"A\""));
    EXPECT_EQ(f.variables[2].value, Variant::boolean(true));
    EXPECT_EQ(f.variables[3].value, Variant::ui1(255));
    EXPECT_EQ(f.variables[4].value, Variant::r8(-2500));
    EXPECT_EQ(f.variables[5].value, Variant::text(""));
    EXPECT_EQ(f.variables[1].line, 4);
}

TEST(VariablesFile, AMalformedLineNamesTheFileAndTheLineAndNothingIsKept) {
    // The numeric rows lie just outside their type: 32767 is the largest I2, and R4 ends near
    // 3.4e38, so 1e39 does not fit.
    struct Row {
        const char* text;
        const char* message;
    } rows[] = {
        {"a I2 1\nb I2 32768\n", "vars.txt:2: b: '32768' is no 16-bit integer"},
        {"a UI1 -1\n", "vars.txt:1: a: '-1' is no byte (0 to 255)"},
        {"a BOOL yes\n", "vars.txt:1: a: 'yes' is no Boolean (TRUE, FALSE, -1 or 0)"},
        {"a I8 1\n", "vars.txt:1: a: unknown type 'I8' (I2, I4, UI1, BOOL, R4, R8, BSTR)"},
        {"a\n", "vars.txt:1: expected: name type value"},
        {"a I2\n", "vars.txt:1: missing value for a"},
        {"a BSTR two words\n", "vars.txt:1: a: text with blanks must be quoted"},
        {"a BSTR \"open\n", "vars.txt:1: a: badly quoted text \"open"},
        {"a I2 1\n# x\na I4 2\n", "vars.txt:3: a is defined twice"},
        {"a R4 1e39\n", "vars.txt:1: a: '1e39' is out of range"},
    };
    for (const Row& row : rows) {
        const auto f = parseVariables(row.text, "vars.txt");
        ASSERT_TRUE(f.error) << row.text;
        EXPECT_EQ(f.error->toString(), row.message);
        // Holds even where good lines came first, as with "a I2 1" in the first row.
        EXPECT_TRUE(f.variables.empty());
    }
}

TEST(VariablesFile, AFileLargerThanItsBoundIsRefusedUnread) {
    test::TempFolder folder;
    std::string text = "a I2 1\n";
    // Fills up to exactly the bound with one long comment; the newline added on writing makes the
    // file one byte too large.
    text.resize(MaxVariablesFileBytes, '#');
    const std::string atTheBound = folder.write("bound.txt", text + "\n");
    const auto tooLarge = readVariablesFile(atTheBound);
    ASSERT_TRUE(tooLarge.error);
    EXPECT_EQ(tooLarge.error->toString(), atTheBound + ": larger than 16 MiB");
    // Replaces the last # instead of adding a byte, so this file has exactly the permitted size.
    text.back() = '\n';
    const auto fits = readVariablesFile(folder.write("fits.txt", text));
    // The message is built only if the check fails, so the absent error is not dereferenced when
    // all is well.
    EXPECT_FALSE(fits.error) << fits.error->toString();
    EXPECT_EQ(fits.variables.size(), 1u);
}

TEST(VariablesFile, AFileThatCannotBeReadSaysSo) {
    const auto f = readVariablesFile("no/such/process-variables.txt");
    ASSERT_TRUE(f.error);
    EXPECT_EQ(f.error->toString(), "no/such/process-variables.txt: cannot be read");
}

}  // namespace
}  // namespace cab::rt
