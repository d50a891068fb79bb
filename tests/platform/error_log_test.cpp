/*
 * Tests the book of error reports, which keeps the newest reports in memory, tells a listener of
 * each one and, once it has a folder, writes them as lines to a log file that rotates. The book is
 * a single object shared by the whole process, so the fixture clears it around each test and gives
 * the test a folder of its own. The tests number their reports and read these numbers back from
 * memory or from the log lines to see what was kept and in which order.
 */
#include "platform/errorlog/error_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/platform/support/temp_folder.h"

namespace cab::errlog {
namespace {

namespace fs = std::filesystem;

// The time and the other texts are fixed, so log lines differ in length just by the digits of the
// number, unless a test passes its own description.
Report reportNumber(int n, std::string description = "Overflow") {
    Report r;
    r.time = "2024-01-01T00:00:00";
    r.number = n;
    r.description = std::move(description);
    r.source = "Orm_Cabinet";
    r.procedure = "Timer_Timer";
    return r;
}

std::vector<std::string> linesOf(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The number field of a log line.
int numberOf(const std::string& line) {
    // The time comes first and the number follows the first tab; stoi stops at the first character
    // after the digits.
    const auto tab = line.find('\t');
    return std::stoi(line.substr(tab + 1));
}

class ErrorLogBookTest : public ::testing::Test {
  protected:
    void SetUp() override { book.clear(); }
    void TearDown() override {
        // The book outlives the test, so it must let go of the folder before the fixture's
        // TempFolder is destroyed.
        book.setFolder({});
        book.clear();
    }

    ErrorLogBook& book = ErrorLogBook::instance();
    test::TempFolder folder;
};

TEST_F(ErrorLogBookTest, KeepsOnlyTheNewestReportsInMemory) {
    // The bounds are, in order, reports in memory, bytes per file and rotated files kept;
    // LogBounds{} supplies the default for the one not under test.
    book.setBounds({3, LogBounds{}.fileBytes, 3});
    std::vector<int> heard;
    book.setListener([&](const Report& r) { heard.push_back(static_cast<int>(r.number)); });
    for (int n = 1; n <= 5; ++n) book.add(reportNumber(n));
    // The listener refers to the local vector, so it is taken away before that goes out of scope.
    book.setListener(nullptr);

    ASSERT_EQ(book.reports().size(), 3u);
    EXPECT_EQ(book.reports().front().number, 3);
    EXPECT_EQ(book.reports().back().number, 5);
    EXPECT_EQ(book.reportsDropped(), 2u);
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 3, 4, 5})) << "every report is heard, kept or not";

    // A smaller bound takes effect at once: two of the three reports left are dropped, which
    // raises the count from 2 to 4.
    book.setBounds({1, LogBounds{}.fileBytes, 3});
    ASSERT_EQ(book.reports().size(), 1u);
    EXPECT_EQ(book.reports().front().number, 5);
    EXPECT_EQ(book.reportsDropped(), 4u);
}

TEST_F(ErrorLogBookTest, TheFileRotatesAtItsBoundKeepingTheLastFiles) {
    constexpr std::uint64_t Bound = 4096;
    book.setBounds({10, Bound, 2});
    book.setFolder(folder.path());
    const int total = 200;  // about 60 bytes a line: several files' worth
    for (int n = 1; n <= total; ++n) book.add(reportNumber(n));

    // rotatedFile(1) is the file rotated last and higher numbers are older, which is why the loop
    // below begins with the second.
    const fs::path current = book.logFile(), first = book.rotatedFile(1), second = book.rotatedFile(2);
    ASSERT_TRUE(fs::exists(current));
    ASSERT_TRUE(fs::exists(first));
    ASSERT_TRUE(fs::exists(second));
    EXPECT_FALSE(fs::exists(book.rotatedFile(3)));
    for (const fs::path& f : {current, first, second}) EXPECT_LE(fs::file_size(f), Bound) << f;

    // The files read oldest to newest are one unbroken run of reports that ends with the newest.
    std::vector<int> numbers;
    for (const fs::path& f : {second, first, current})
        for (const std::string& line : linesOf(f)) numbers.push_back(numberOf(line));
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.back(), total);
    // Steps of exactly one show that rotation neither loses nor repeats a line between two files.
    // The test leaves open at which number the run begins.
    for (std::size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1);
    EXPECT_GT(fs::file_size(first), Bound - 200) << "a file is rotated only when the next line does not fit";
}

// With no rotated files to keep, reaching the bound must still leave the newest report in the
// current file.
TEST_F(ErrorLogBookTest, NoFileKeptBesideTheCurrentOneWhenNoneIsAskedFor) {
    book.setBounds({10, 4096, 0});
    book.setFolder(folder.path());
    for (int n = 1; n <= 200; ++n) book.add(reportNumber(n));
    EXPECT_LE(fs::file_size(book.logFile()), 4096u);
    EXPECT_FALSE(fs::exists(book.rotatedFile(1)));
    EXPECT_EQ(numberOf(linesOf(book.logFile()).back()), 200);
}

TEST_F(ErrorLogBookTest, AReportLongerThanTheBoundIsCutAtACharacter) {
    book.setBounds({10, 4096, 1});
    book.setFolder(folder.path());
    // One repetition takes 10 bytes in UTF-8, because the capital letter is the two bytes C3 9C,
    // so the text is well over twice the bound.
    std::string text;
    while (text.size() < 10000) text += "Überlauf ";
    book.add(reportNumber(1, text));
    // A cut report still fills most of a file, so the second one does not fit beside the first and
    // pushes it into rotatedFile(1).
    book.add(reportNumber(2, text));
    EXPECT_LE(fs::file_size(book.logFile()), 4096u);
    EXPECT_LE(fs::file_size(book.rotatedFile(1)), 4096u);
    const auto lines = linesOf(book.logFile());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(numberOf(lines[0]), 2);
    // C3 is the first byte of a two-byte character, so a line that ends with it was cut in the
    // middle of one.
    EXPECT_NE(static_cast<unsigned char>(lines[0].back()), 0xC3) << "no half character at the cut";
    EXPECT_EQ(book.reports().back().description, text) << "the book keeps the whole text";
}

// Each bound is moved to its nearest limit instead of being refused: 0 reports become 1, 1 byte
// becomes MinFileBytes and -4 files become 0.
TEST_F(ErrorLogBookTest, BoundsOutOfRangeAreBroughtIntoIt) {
    book.setBounds({0, 1, -4});
    EXPECT_EQ(book.bounds().reports, 1u);
    EXPECT_EQ(book.bounds().fileBytes, LogBounds::MinFileBytes);
    EXPECT_EQ(book.bounds().files, 0);
    book.setBounds({LogBounds::MaxReports + 1, LogBounds{}.fileBytes, LogBounds::MaxFiles + 1});
    EXPECT_EQ(book.bounds().reports, LogBounds::MaxReports);
    EXPECT_EQ(book.bounds().files, LogBounds::MaxFiles);
}

TEST_F(ErrorLogBookTest, ALogRemovedWhileInUseIsBegunAnew) {
    // The subfolder does not exist yet; the book has to make it.
    book.setFolder(folder.path() / "log");
    book.add(reportNumber(1));
    fs::remove(book.logFile());
    // Windows keeps a file that is open until its last handle goes.
    if (fs::exists(book.logFile())) GTEST_SKIP() << "the file system keeps an open file until it is closed";
    // Writing on through a handle to the removed file would lose the report without an error, so
    // the book has to create the file again under its name.
    book.add(reportNumber(2));
    const auto lines = linesOf(book.logFile());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(numberOf(lines[0]), 2);
}

TEST_F(ErrorLogBookTest, AFolderThatCannotBeMadeCostsNoReport) {
    const std::string blocker = folder.write("a-file", "not a folder");
    // The parent is a regular file, so no folder can be created below it.
    book.setFolder(fs::path(blocker) / "log");
    book.add(reportNumber(7));
    ASSERT_EQ(book.reports().size(), 1u);
    EXPECT_EQ(book.reports()[0].number, 7);
}

}  // namespace
}  // namespace cab::errlog
