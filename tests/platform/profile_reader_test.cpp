/*
 * Checks getPrivateProfileString from the caller's side: what it returns for a given section, key,
 * default and buffer size, which paths count as a missing file and give the default, and when a
 * file must be parsed afresh. The code page and the cache behind the function are shared by all
 * callers, so the fixture resets both before each test. Tests on reuse compare profileParseCount()
 * before and after their reads, since a stale or needlessly repeated parse cannot always be told
 * from the text alone.
 */
#include "platform/os/profile_reader.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/profile_cache.h"
#include "platform/os/profile_parser.h"
#include "tests/platform/support/profile_rows.h"
#include "tests/platform/support/temp_folder.h"

namespace cab::os {

namespace {

using namespace std::string_literals;

// Leaves the platform reading UTF-8 with nothing held, whatever a test changed.
class ProfileReader : public ::testing::Test {
  protected:
    void SetUp() override {
        setAnsiCodePage("UTF-8");
        // The cache outlives a single test, so entries are dropped here to let each test start
        // with a first read.
        clearProfileCache();
    }
    void TearDown() override { setAnsiCodePage("UTF-8"); }

    test::TempFolder folder;
};

// Joins the fixture to a table row, so that the test body runs once for each row of profileRows()
// with a fresh folder and an empty cache.
class ProfileReadCase : public ProfileReader, public ::testing::WithParamInterface<testing::ProfileRow> {};

TEST_P(ProfileReadCase, GivesTheExpectedText) {
    const testing::ProfileRow& c = GetParam();
    setAnsiCodePage(c.codePage);
    // A row without file content asks for a path that was never written, which lets the same table
    // cover missing files.
    const std::string path = c.file ? folder.write(std::string(c.name) + ".ini", *c.file)
                                    : (folder.path() / "absent.ini").string();
    EXPECT_EQ(getPrivateProfileString(c.section, c.key, c.defaultText, c.bufferSize, path), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileReadCase, ::testing::ValuesIn(testing::profileRows()),
                         [](const ::testing::TestParamInfo<testing::ProfileRow>& info) {
                             // The row's name becomes part of the test's name, so it must be
                             // unique and made of letters, digits and underscores.
                             return info.param.name;
                         });

TEST_F(ProfileReader, ADirectoryCountsAsMissing) {
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, folder.path().string()),
              (ProfileString{"d", 1}));
}

TEST_F(ProfileReader, AFifoCountsAsMissingWithoutWaitingForAWriter) {
    const auto fifo = (folder.path() / "pipe.ini").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A plain blocking open of a FIFO for reading waits until some process opens it for writing.
    // None does here, so a reader that opens it that way would hang the test instead of failing
    // it.
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, fifo), (ProfileString{"d", 1}));
}

TEST_F(ProfileReader, AnUnreadableFileCountsAsMissing) {
    const auto path = folder.write("locked.ini", "[Main]\nA=1\n");
    std::filesystem::permissions(path, std::filesystem::perms::none);
    const auto readsAsMissing = [&] {
        return getPrivateProfileString("Main", "A", "d", 255, path) == ProfileString{"d", 1};
    };
    if (::geteuid() != 0) {
        EXPECT_TRUE(readsAsMissing());
        return;
    }
    // Permissions do not stop root, so the read runs in a child that has given up root.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child answers through its exit status alone. It leaves by _exit so that it neither goes
    // on into the remaining tests nor runs the exit handlers it inherited from the parent.
    if (child == 0) {
        // The group has to change first: once setuid has given up root, the process may no longer
        // change its group.
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(!dropped ? 2 : readsAsMissing() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the file was read, 2: could not give up root";
}

TEST_F(ProfileReader, AFileOverTheBoundCountsAsMissing) {
    std::string bytes = "[Main]\nA=1\n";
    const auto small = folder.write("small.ini", bytes);
    // Growing the string keeps the section and key at the front and pads with blanks, so size is
    // all that sets the three files apart. This one is a single byte over the bound.
    bytes.resize(kMaxProfileFileBytes + 1, ' ');
    const auto large = folder.write("large.ini", bytes);
    // Cutting off one blank gives exactly the bound, which is still accepted.
    bytes.resize(kMaxProfileFileBytes);
    const auto atTheBound = folder.write("bound.ini", bytes);
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, small).text, "1");
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, atTheBound).text, "1");
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, large).text, "d");
}

TEST_F(ProfileReader, TheFileIsNeverWritten) {
    const std::string bytes = "[Main]\r\nA = 1 \r\n";
    const auto path = folder.write("kept.ini", bytes);
    // The two reads below cover a key that is found and one that is not; neither may touch the
    // file, not even to store the default.
    const auto before = std::filesystem::last_write_time(path);
    (void)getPrivateProfileString("Main", "A", "d", 255, path);
    (void)getPrivateProfileString("Main", "Missing", "d", 255, path);
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
    EXPECT_EQ(std::filesystem::file_size(path), bytes.size());
}

TEST_F(ProfileReader, CodePageIsUtf8UnlessSet) {
    EXPECT_EQ(ansiCodePage(), "UTF-8");
    setAnsiCodePage("WINDOWS-1252");
    EXPECT_EQ(ansiCodePage(), "WINDOWS-1252");
}

TEST_F(ProfileReader, UnknownCodePageIsRefusedAndTheSettingStays) {
    setAnsiCodePage("WINDOWS-1252");
    EXPECT_THROW(setAnsiCodePage("NO-SUCH-CODE-PAGE"), std::invalid_argument);
    EXPECT_EQ(ansiCodePage(), "WINDOWS-1252");
}

// The page reads its settings one key at a time; 18 is the most it reads from one file.
TEST_F(ProfileReader, EighteenReadsOfOneFileParseItOnce) {
    std::string bytes = "[Main]\n";
    for (int i = 0; i < 18; ++i) bytes += "Key" + std::to_string(i) + "=" + std::to_string(i * 7) + "\n";
    const auto path = folder.write("page.ini", bytes);
    const auto before = profileParseCount();
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(getPrivateProfileString("Main", "Key" + std::to_string(i), "d", 255, path).text,
                  std::to_string(i * 7));
    // The first read parses and the other 17 are answered from the cache.
    EXPECT_EQ(profileParseCount() - before, 1u);
}

TEST_F(ProfileReader, FileRewrittenWithANewSizeIsReadAfresh) {
    const auto path = folder.write("page.ini", "[Main]\nA=1\n");
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, path).text, "1");
    // The new text is one byte longer, so the change shows in the size even if both writes carry
    // the same time stamp.
    folder.write("page.ini", "[Main]\nA=22\n");
    const auto before = profileParseCount();
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, path).text, "22");
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, path).text, "22");
    // The first read after the rewrite parses, and the second already finds the new entry.
    EXPECT_EQ(profileParseCount() - before, 1u);
}

TEST_F(ProfileReader, FileRewrittenWithTheSameSizeAndANewTimeIsReadAfresh) {
    const auto path = folder.write("page.ini", "[Main]\nA=1\n");
    // Taken before the rewrite, so that the new stamp can be set a known distance from the one the
    // cache has seen.
    const auto written = std::filesystem::last_write_time(path);
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, path).text, "1");
    folder.write("page.ini", "[Main]\nA=2\n");
    // Two writes in a row can share one tick of the file system's clock; step the time on for sure.
    std::filesystem::last_write_time(path, written + std::chrono::milliseconds(1500));
    const auto before = profileParseCount();
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, path).text, "2");
    EXPECT_EQ(profileParseCount() - before, 1u);
}

TEST_F(ProfileReader, FileReplacedByRenameIsReadAfresh) {
    const auto path = folder.write("page.ini", "[Main]\nA=1\n");
    const auto written = std::filesystem::last_write_time(path);
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, path).text, "1");
    const auto replacement = folder.write("page.new", "[Main]\nA=2\n");
    // Size and modification time now equal those of the old file, so they cannot reveal the swap.
    // Both files exist side by side before the rename, so their inode numbers must differ.
    std::filesystem::last_write_time(replacement, written);
    std::filesystem::rename(replacement, path);
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, path).text, "2");
}

TEST_F(ProfileReader, DeletedFileGivesTheDefault) {
    const auto path = folder.write("page.ini", "[Main]\nA=1\n");
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, path).text, "1");
    std::filesystem::remove(path);
    // The parse from the first read may not answer for a file that is no longer there.
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, path).text, "d");
}

TEST_F(ProfileReader, ChangingTheCodePageDropsParsedFiles) {
    const auto path = folder.write("page.ini", "[Main]\nName=\xC3\xA4\n");
    EXPECT_EQ(getPrivateProfileString("Main", "Name", "d", 255, path).text, "ä");
    const auto before = profileParseCount();
    setAnsiCodePage("WINDOWS-1252");
    // The bytes C3 and A4 are one character in UTF-8 but two in WINDOWS-1252, Ã and ¤.
    EXPECT_EQ(getPrivateProfileString("Main", "Name", "d", 255, path).text, "Ã¤");
    setAnsiCodePage("UTF-8");
    EXPECT_EQ(getPrivateProfileString("Main", "Name", "d", 255, path).text, "ä");
    // Each switch costs one parse, also the one back to UTF-8: the parse made before the count
    // began is not kept for a later return.
    EXPECT_EQ(profileParseCount() - before, 2u);
}

TEST_F(ProfileReader, ManyThreadsReadManyFiles) {
    std::vector<std::string> paths;
    for (int f = 0; f < 12; ++f) {
        std::string bytes = "[Main]\n";
        for (int k = 0; k < 20; ++k)
            bytes += "K" + std::to_string(k) + "=" + std::to_string(f * 100 + k) + "\n";
        paths.push_back(folder.write("f" + std::to_string(f) + ".ini", bytes));
    }
    // More files than the cache holds, so threads evict each other's entries while reading.
    std::vector<std::thread> threads;
    // Each thread counts in an element of its own, so no lock is needed, and the checks wait until
    // the threads have been joined.
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // 7 and 12 have no common divisor, so each thread visits all 12 files; thread 0
                // goes 0, 7, 2, 9 and so on. The offset t makes the threads start on different
                // files.
                const int f = (i * 7 + t) % 12;
                const int k = (i + t) % 20;
                const auto got = getPrivateProfileString("main", "k" + std::to_string(k), "d", 255, paths[f]);
                if (got.text != std::to_string(f * 100 + k)) ++wrong[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace cab::os
