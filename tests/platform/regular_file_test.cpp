/*
 * Reads real files from a temporary folder through a size-bounded reader and checks both outcomes.
 * A successful read gives the bytes together with a stamp of the file, while a failed one gives no
 * value and explains itself through an optional out-parameter.
 */
#include "platform/os/regular_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/platform/support/temp_folder.h"

namespace cab::os {
namespace {

TEST(RegularFile, ReadsTheWholeFileUpToItsBound) {
    const test::TempFolder folder;
    const std::string path = folder.write("a.txt", "0123456789");
    // The bound is inclusive: ten bytes pass with a limit of 10, and the same ten are TooLarge
    // with a limit of 9 in the table below.
    const auto contents = readRegularFile(path, 10);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->bytes, "0123456789");
    EXPECT_EQ(contents->stamp.size, 10u);
}

TEST(RegularFile, SaysWhyItReadNothing) {
    const test::TempFolder folder;
    const std::string file = folder.write("a.txt", "0123456789");
    const std::string fifo = (folder.path() / "fifo").string();
    // Nothing opens this pipe for writing, so an ordinary blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    using Kind = ReadFailure::Kind;
    struct Case {
        const char* what;
        std::string path;
        std::uint64_t maxBytes;
        Kind kind;
        int systemError;
    } cases[] = {
        {"a missing file", (folder.path() / "none.txt").string(), 100, Kind::Missing, ENOENT},
        {"a file below a file", file + "/x", 100, Kind::Missing, ENOTDIR},
        {"a folder", folder.path().string(), 100, Kind::NotRegular, EISDIR},
        {"a FIFO, without blocking", fifo, 100, Kind::NotRegular, 0},
        {"one byte too many", file, 9, Kind::TooLarge, 0},
    };
    for (const Case& c : cases) {
        // No row expects this kind or -1, so a reason left unwritten fails even where the expected
        // system error is 0.
        ReadFailure why{Kind::Unreadable, -1};
        EXPECT_FALSE(readRegularFile(c.path, c.maxBytes, &why)) << c.what;
        EXPECT_EQ(why.kind, c.kind) << c.what;
        EXPECT_EQ(why.systemError, c.systemError) << c.what;
        EXPECT_FALSE(readRegularFile(c.path, c.maxBytes)) << c.what << ", asked without a reason";
    }
}

}  // namespace
}  // namespace cab::os
