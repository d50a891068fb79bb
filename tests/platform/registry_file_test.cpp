/*
 * Checks a registry kept as text in one file: RegistryFile parsing, answering and editing text in
 * memory, updateRegistryFile applying a change on disk, and the helpers that give the file's path
 * and a class's key. An update reads the file, lets a callback edit the RegistryFile and, if that
 * changed anything, puts a new file in the old one's place. The disk tests therefore look at inode
 * numbers, file bytes and the whole folder listing, so that a needless write, a lost change or a
 * leftover file shows. Races and failures are played out in threads or forked children.
 */
#include "platform/os/registry_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/support/temp_folder.h"
#include "tests/support/scoped_environment.h"

namespace cab::os {
namespace {

namespace fs = std::filesystem;

// Reads in binary so that line ends compare byte for byte. A file that cannot be opened gives an
// empty string, which fails the comparisons below.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sorted because directory_iterator promises no order. It also returns names that begin with a
// dot, so a hidden leftover would be listed too.
std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A parse error is recorded as a test failure with its message, but the caller still gets a file
// back and carries on.
RegistryFile parsed(std::string_view text) {
    RegistryFile file;
    std::string error;
    EXPECT_TRUE(file.parse(text, error)) << error;
    return file;
}

// Holds what a person might type: comments, an empty line, blanks around an equals sign and after
// the data, and a key without values. It ends with a newline, and the disk tests rely on that when
// they expect a new key directly behind it.
const std::string OtherClass =
    "; written by hand\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}]\n"
    "@=\"Other\"\n"
    "\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32]\n"
    "@=\"/opt/other/other.ocx\"\n"
    "ThreadingModel = \"Both\"   \n"
    "# its marker\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}\\Control]\n";

TEST(RegistryText, ReadsKeysValuesAndEmptyMarkerKeys) {
    const RegistryFile file = parsed(OtherClass);
    const std::string cls = "HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}";
    // keys() gives the keys in the order of the file.
    EXPECT_EQ(file.keys(), (std::vector<std::string>{cls, cls + "\\InprocServer32", cls + "\\Control"}));
    EXPECT_EQ(file.value(cls), "Other");
    EXPECT_EQ(file.value(cls + "\\InprocServer32", "ThreadingModel"), "Both");
    // A key that has its own line but no values gives an empty list, not null. That is how it
    // differs from a key that is not written in the file itself.
    ASSERT_NE(file.values(cls + "\\Control"), nullptr);
    EXPECT_TRUE(file.values(cls + "\\Control")->empty());
    EXPECT_EQ(file.value(cls + "\\Control"), std::nullopt);
}

TEST(RegistryText, KeysAndValueNamesIgnoreLetterCaseButDataDoesNot) {
    const RegistryFile file = parsed("[HKEY_CLASSES_ROOT\\Foo]\nThreadingModel=\"Apartment\"\n");
    EXPECT_EQ(file.value("hkey_classes_root\\FOO", "threadingmodel"), "Apartment");
    EXPECT_TRUE(file.hasKey("HKEY_CLASSES_ROOT\\foo"));
}

TEST(RegistryText, AParentKeyExistsThroughItsSubkeysOnly) {
    const RegistryFile file = parsed("[HKEY_CLASSES_ROOT\\TypeLib\\{X}\\2.0\\0\\win32]\n@=\"/x\"\n");
    // No line names this key; it exists because a longer path runs through it. The match has to
    // end at a backslash, or "2" would pass as the parent of "2.0".
    EXPECT_TRUE(file.hasKey("HKEY_CLASSES_ROOT\\TypeLib\\{X}\\2.0"));
    EXPECT_TRUE(file.hasKey("HKEY_CLASSES_ROOT\\TypeLib"));
    EXPECT_FALSE(file.hasKey("HKEY_CLASSES_ROOT\\TypeLib\\{X}\\2"));  // a prefix that is no key
    // hasKey and values differ on purpose for such a parent: it exists, but there is no list of
    // values to point to.
    EXPECT_EQ(file.values("HKEY_CLASSES_ROOT\\TypeLib\\{X}\\2.0"), nullptr);
}

TEST(RegistryText, QuotedNamesAndEscapesRoundTrip) {
    RegistryFile file;
    // "@" names the default value, the one that value() reads when it is given no name.
    file.setKey("HKEY_CLASSES_ROOT\\Odd Key",
                {{"@", "a \"quoted\" \\path\\"}, {"with space", "two\nlines"}, {"Plain.Name-1", ""}});
    const RegistryFile again = parsed(file.text());
    EXPECT_EQ(again.value("HKEY_CLASSES_ROOT\\Odd Key"), "a \"quoted\" \\path\\");
    EXPECT_EQ(again.value("HKEY_CLASSES_ROOT\\Odd Key", "with space"), "two\nlines");
    EXPECT_EQ(again.value("HKEY_CLASSES_ROOT\\Odd Key", "Plain.Name-1"), "");
    // A name with a space must be quoted, and a newline in the data is written as a backslash and
    // an n, since a value has to stay on one line.
    EXPECT_NE(file.text().find("\"with space\"=\"two\\nlines\"\n"), std::string::npos) << file.text();
    // A name of letters, digits, dots and dashes is written without quotes, and empty data still
    // counts as a value.
    EXPECT_NE(file.text().find("Plain.Name-1=\"\"\n"), std::string::npos) << file.text();
}

TEST(RegistryText, UnchangedTextComesBackByteForByte) {
    // The texts cover a byte order mark with CR LF line ends, odd spacing, a last line without a
    // newline, and texts without any key.
    const std::string texts[] = {
        OtherClass,
        "\xEF\xBB\xBF[HKEY_CLASSES_ROOT\\A]\r\n@=\"1\"\r\n\r\n; end\r\n",
        "[HKEY_CLASSES_ROOT\\A]\n  @  =  \"spaced\"  \n[HKEY_CLASSES_ROOT\\B]",  // no newline at the end
        "",
        "; only a comment",
    };
    for (const std::string& text : texts) {
        RegistryFile file = parsed(text);
        EXPECT_EQ(file.text(), text);
        // Setting what is there already is no change either.
        for (const std::string& key : file.keys()) file.setKey(key, *file.values(key));
        EXPECT_EQ(file.text(), text);
    }
}

TEST(RegistryText, AChangeRewritesOnlyItsSectionAndKeepsTheOrder) {
    const std::string text =
        "; head\n"
        "[HKEY_CLASSES_ROOT\\A]\n@=\"1\" \n; about A\n\n"
        "[HKEY_CLASSES_ROOT\\B]\n@=\"2\"\n\n"
        "[HKEY_CLASSES_ROOT\\C]\n  @ = \"3\"\n";
    RegistryFile file = parsed(text);
    // The blank after A's data and the indentation in C would vanish if the whole text were
    // written out anew, so they show that B alone was. The empty line that closes B's section
    // stays as well.
    file.setKey("HKEY_CLASSES_ROOT\\B", {{"@", "two"}, {"Extra", "x"}});
    EXPECT_EQ(file.text(),
              "; head\n"
              "[HKEY_CLASSES_ROOT\\A]\n@=\"1\" \n; about A\n\n"
              "[HKEY_CLASSES_ROOT\\B]\n@=\"two\"\nExtra=\"x\"\n\n"
              "[HKEY_CLASSES_ROOT\\C]\n  @ = \"3\"\n");
}

TEST(RegistryText, NewKeysGoAtTheEndOnALineOfTheirOwn) {
    RegistryFile file = parsed("[HKEY_CLASSES_ROOT\\A]\n@=\"1\"");
    file.setKey("HKEY_CLASSES_ROOT\\New", {});
    // The old text does not end in a newline, so one has to be added first; otherwise the new
    // header would land on the line of the last value. A new section is closed with an empty line.
    EXPECT_EQ(file.text(), "[HKEY_CLASSES_ROOT\\A]\n@=\"1\"\n[HKEY_CLASSES_ROOT\\New]\n\n");
}

TEST(RegistryText, RemovingATreeTakesItsSubkeysAndNothingThatOnlySharesItsName) {
    RegistryFile file = parsed(
        "[HKEY_CLASSES_ROOT\\Foo]\n[HKEY_CLASSES_ROOT\\Foo\\Sub]\n[HKEY_CLASSES_ROOT\\Foo\\Sub\\Deeper]\n"
        "[HKEY_CLASSES_ROOT\\Foobar]\n[HKEY_CLASSES_ROOT\\Bar\\Foo]\n");
    // The three are Foo, Sub and Deeper. Foobar shares just the first letters and Bar\Foo just the
    // last component, so both must stay.
    EXPECT_EQ(file.removeTree("hkey_classes_root\\foo"), 3u);
    EXPECT_EQ(file.keys(),
              (std::vector<std::string>{"HKEY_CLASSES_ROOT\\Foobar", "HKEY_CLASSES_ROOT\\Bar\\Foo"}));
    EXPECT_EQ(file.removeTree("HKEY_CLASSES_ROOT\\Nothing"), 0u);
}

// name ends up in the test's name and must be unique and free of blanks. error is the complete
// expected message, with lines counted from 1.
struct Malformed {
    const char* name;
    const char* text;
    const char* error;
};

class RegistryTextRefuses : public ::testing::TestWithParam<Malformed> {};

TEST_P(RegistryTextRefuses, NamingTheLineAndTheFault) {
    RegistryFile file;
    std::string error;
    EXPECT_FALSE(file.parse(GetParam().text, error));
    EXPECT_EQ(error, GetParam().error);
    // A refused text leaves nothing behind, not even keys read before the fault: in KeyTwice the
    // first line is valid, and still no key remains.
    EXPECT_TRUE(file.keys().empty());
}

// The two duplicate cases differ in letter case, which shows that repeats are found without regard
// to it, while the message quotes the second spelling.
INSTANTIATE_TEST_SUITE_P(
    Lines, RegistryTextRefuses,
    ::testing::Values(
        Malformed{"ValueBeforeAnyKey", "; c\n@=\"x\"\n", "line 2: a value stands before any [key]"},
        Malformed{"UnclosedKey", "[HKEY_CLASSES_ROOT\\A\n", "line 1: a key line must end with ']'"},
        Malformed{"EmptyKey", "[ ]\n", "line 1: malformed key path"},
        Malformed{"LeadingBackslash", "[\\A]\n", "line 1: malformed key path"},
        Malformed{"EmptyComponent", "[A\\\\B]\n", "line 1: malformed key path"},
        Malformed{"BracketInKey", "[A]B]\n", "line 1: malformed key path"},
        Malformed{"KeyTwice", "[A\\B]\n[a\\b]\n", "line 2: the key a\\b appears twice"},
        Malformed{"ValueTwice", "[A]\nX=\"1\"\nx=\"2\"\n", "line 3: the value x appears twice"},
        Malformed{"NoEquals", "[A]\njust words\n", "line 2: the line is neither [key] nor name=\"data\""},
        Malformed{"UnquotedData", "[A]\n@=plain\n", "line 2: a quoted text was expected"},
        Malformed{"UnendedData", "[A]\n@=\"open\n", "line 2: the quoted text does not end"},
        Malformed{"UnknownEscape", "[A]\n@=\"a\\tb\"\n", "line 2: unknown escape \\t"},
        Malformed{"TextAfterData", "[A]\n@=\"a\" b\n", "line 2: there is text after the quoted data"},
        Malformed{"QuoteInBareName", "[A]\na\"b=\"x\"\n", "line 2: a bare value name holds a quote"},
        Malformed{"EmptyQuotedName", "[A]\n\"\"=\"x\"\n", "line 2: a value name is empty"},
        Malformed{"EmptyBareName", "[A]\n = \"x\"\n", "line 2: a value name is empty"},
        Malformed{"AtWithoutEquals", "[A]\n@ \"x\"\n", "line 2: '=' is missing after the value name"}),
    [](const auto& info) { return std::string(info.param.name); });

class RegistryFileOnDisk : public ::testing::Test {
  protected:
    test::TempFolder folder;
    // Built from folder, so it must be declared after it: members are initialised in the order of
    // their declaration. It is just a path; nothing exists there until a test or an update makes
    // it.
    fs::path file = folder.path() / "registry.txt";
    std::string error;

    // Takes one key with the default value "v" through a whole update and returns its result; on
    // failure the reason is in error.
    HResult addKey(const fs::path& where, const std::string& key) {
        return updateRegistryFile(
            where,
            [&](RegistryFile& r) {
                r.setKey(key, {{"@", "v"}});
            },
            error);
    }
};

TEST_F(RegistryFileOnDisk, AMissingFileOrFolderIsAnEmptyRegistry) {
    RegistryFile r;
    // No file is a normal start, not a failure, so that a first registration can go ahead.
    EXPECT_EQ(RegistryFile::read(file, r, error), hr::Ok);
    EXPECT_TRUE(r.keys().empty());
    EXPECT_EQ(RegistryFile::read(folder.path() / "none" / "registry.txt", r, error), hr::Ok);
    folder.write("plain", "x");
    // Here a plain file stands where a folder is expected. The system reports that differently
    // from a missing name, yet it counts as missing as well.
    EXPECT_EQ(RegistryFile::read(folder.path() / "plain" / "registry.txt", r, error), hr::Ok);
}

TEST_F(RegistryFileOnDisk, AFolderOrAMalformedFileCannotBeRead) {
    RegistryFile r;
    fs::create_directory(file);
    EXPECT_EQ(RegistryFile::read(file, r, error), hr::ReadRegistryDb);
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    fs::remove(file);
    folder.write("registry.txt", "[A]\nbroken\n");
    EXPECT_EQ(RegistryFile::read(file, r, error), hr::ReadRegistryDb);
    // The parser knows just the line, so the path is put in front of its message.
    EXPECT_EQ(error, file.string() + ": line 2: the line is neither [key] nor name=\"data\"");
}

TEST_F(RegistryFileOnDisk, TheFirstChangeMakesTheFileWithItsFolderAndAHeader) {
    const fs::path nested = folder.path() / "config" / "cabinet" / "registry.txt";
    ASSERT_EQ(addKey(nested, "HKEY_CLASSES_ROOT\\A"), hr::Ok) << error;
    const std::string text = readAll(nested);
    // Checks no more of the header than that it is a comment, so its wording is free to change.
    EXPECT_TRUE(text.starts_with("; ")) << text;
    EXPECT_TRUE(text.ends_with("\n[HKEY_CLASSES_ROOT\\A]\n@=\"v\"\n\n")) << text;
    EXPECT_EQ(folderEntries(nested.parent_path()), std::vector<std::string>{"registry.txt"});
}

TEST_F(RegistryFileOnDisk, NoChangeWritesNothing) {
    folder.write("registry.txt", OtherClass);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // The callback writes back the values it has just read, so the text stays the same and no
    // write may follow.
    ASSERT_EQ(updateRegistryFile(
                  file, [](RegistryFile& r) { r.setKey(r.keys()[0], *r.values(r.keys()[0])); }, error),
              hr::Ok);
    // A callback that does nothing must not bring a missing file into being.
    ASSERT_EQ(updateRegistryFile(
                  folder.path() / "absent.txt", [](RegistryFile&) {}, error),
              hr::Ok);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // A write would put a new file in place, so an equal inode number shows that none took place.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(readAll(file), OtherClass);
    EXPECT_FALSE(fs::exists(folder.path() / "absent.txt"));
}

TEST_F(RegistryFileOnDisk, AChangeReplacesTheFileWholeAndKeepsItsPermissions) {
    folder.write("registry.txt", OtherClass);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    ASSERT_EQ(addKey(file, "HKEY_CLASSES_ROOT\\A"), hr::Ok) << error;
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file took the old one's place
    // The replacement is a new file with a mode of its own, so the old mode has to be carried over
    // to it. The mask leaves out the bits for the file type.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(readAll(file), OtherClass + "[HKEY_CLASSES_ROOT\\A]\n@=\"v\"\n\n");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"registry.txt"});
}

TEST_F(RegistryFileOnDisk, ALinkStaysALinkAndItsFileIsReplaced) {
    const fs::path real = folder.path() / "real.txt";
    folder.write("real.txt", OtherClass);
    fs::create_symlink(real, file);
    ASSERT_EQ(addKey(file, "HKEY_CLASSES_ROOT\\A"), hr::Ok) << error;
    // Renaming a new file onto the link's own path would put a plain file in place of the link.
    // The path has to be resolved first, so that the target is what gets replaced.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(readAll(real), OtherClass + "[HKEY_CLASSES_ROOT\\A]\n@=\"v\"\n\n");
}

TEST_F(RegistryFileOnDisk, AMalformedFileIsNeitherChangedNorLost) {
    const std::string broken = OtherClass + "this line is no registry line\n";
    folder.write("registry.txt", broken);
    bool called = false;
    EXPECT_EQ(updateRegistryFile(
                  file, [&](RegistryFile&) { called = true; }, error),
              hr::ReadRegistryDb);
    // Without a readable registry there is nothing for the callback to change, and writing its
    // result would lose the text that is there.
    EXPECT_FALSE(called);
    EXPECT_EQ(readAll(file), broken);
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"registry.txt"});
}

TEST_F(RegistryFileOnDisk, AFolderThatCannotBeMadeFailsTheWrite) {
    folder.write("occupied", "a file where the folder should be");
    EXPECT_EQ(addKey(folder.path() / "occupied" / "registry.txt", "HKEY_CLASSES_ROOT\\A"),
              hr::WriteRegistryDb);
    EXPECT_NE(error.find("the folder cannot be made"), std::string::npos) << error;
    // The plain file in the way must not be removed to make room for the folder.
    EXPECT_EQ(readAll(folder.path() / "occupied"), "a file where the folder should be");
}

TEST_F(RegistryFileOnDisk, AFolderWithoutWritePermissionFailsTheWriteAndKeepsTheFile) {
    const fs::path locked = folder.path() / "locked";
    fs::create_directory(locked);
    const fs::path inside = locked / "registry.txt";
    { std::ofstream(inside, std::ios::binary) << OtherClass; }
    // Replacing the file means making a new one beside it, so the folder's permission decides,
    // even though the file itself could be written.
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    // For root the mode bits are no obstacle, so the failure could not be provoked. The mode is
    // put back on either way out, so that the temporary folder can be cleared.
    if (::access(locked.c_str(), W_OK) == 0) {
        ::chmod(locked.c_str(), 0755);
        GTEST_SKIP() << "this user writes into read-only folders";
    }
    EXPECT_EQ(addKey(inside, "HKEY_CLASSES_ROOT\\A"), hr::WriteRegistryDb);
    EXPECT_NE(error.find("no file can be made in the folder"), std::string::npos) << error;
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(readAll(inside), OtherClass);
    EXPECT_EQ(folderEntries(locked), std::vector<std::string>{"registry.txt"});
}

// Two writers registering different keys at the same moment, round after round: every key of both
// is in the file at the end, whichever wrote last.
TEST_F(RegistryFileOnDisk, ConcurrentWritersInThreadsLoseNoChange) {
    constexpr int Rounds = 100;
    int lost = 0;
    for (int round = 0; round < Rounds; ++round) {
        // Starting without a file makes each round include the race to create it, not just the
        // race to change it.
        fs::remove(file);
        std::atomic<int> ready{0};
        // One string for each writer, as both may write their error text at the same time.
        std::string errors[2];
        auto writer = [&](int who) {
            // Each thread reports in and then waits for the other, so that the two updates overlap
            // as far as possible. Started one after the other, the first could be done before the
            // second begins.
            ++ready;
            while (ready.load() < 2) std::this_thread::yield();
            (void)updateRegistryFile(
                file,
                [&](RegistryFile& r) {
                    r.setKey("HKEY_CLASSES_ROOT\\K" + std::to_string(who), {{"@", "v"}});
                },
                errors[who]);
        };
        std::thread a(writer, 0), b(writer, 1);
        a.join();
        b.join();
        RegistryFile r;
        ASSERT_EQ(RegistryFile::read(file, r, error), hr::Ok) << error;
        // Each missing key adds one, so a round adds 0, 1 or 2.
        lost += !r.hasKey("HKEY_CLASSES_ROOT\\K0") + !r.hasKey("HKEY_CLASSES_ROOT\\K1");
    }
    EXPECT_EQ(lost, 0) << "registrations lost in " << Rounds << " rounds";
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"registry.txt"});
}

TEST_F(RegistryFileOnDisk, ConcurrentWritersInProcessesLoseNoChange) {
    constexpr int Keys = 100;
    pid_t children[2];
    for (int who = 0; who < 2; ++who) {
        // The processes do not share ordinary memory, so a mutex that guards threads of one
        // process would not keep these two apart.
        children[who] = ::fork();
        ASSERT_GE(children[who], 0);
        if (children[who] == 0) {
            int failed = 0;
            for (int k = 0; k < Keys; ++k) {
                std::string why;
                const std::string key =
                    "HKEY_CLASSES_ROOT\\P" + std::to_string(who) + "\\" + std::to_string(k);
                // Counts the failed updates; the exit status then carries just whether there were
                // any.
                failed += updateRegistryFile(
                              file,
                              [&](RegistryFile& r) {
                                  r.setKey(key, {{"@", "v"}});
                              },
                              why)
                              .failed();
            }
            ::_exit(failed == 0 ? 0 : 1);
        }
    }
    // Both writers must have finished before the file is read, or keys still to come would look
    // lost.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
    }
    RegistryFile r;
    ASSERT_EQ(RegistryFile::read(file, r, error), hr::Ok) << error;
    // keys() lists just the keys with a line of their own, so the parents P0 and P1 do not count
    // and the sum is exactly 200.
    EXPECT_EQ(r.keys().size(), 2u * Keys) << "every process's every key is in the file";
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"registry.txt"});
}

// A child process under a file-size limit smaller than the new text: the write fails with the reason,
// the process lives on and nothing but the old file is left in the folder.
TEST_F(RegistryFileOnDisk, AFileSizeLimitFailsTheWriteWithItsReasonAndLeavesNoTemporaryFile) {
    folder.write("registry.txt", OtherClass);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        // Leaves room for ten bytes more than the old text, while the new value alone has 500, so
        // the write is certain to hit the limit. The limit holds for the whole process, hence the
        // child.
        const rlimit limit{OtherClass.size() + 10, OtherClass.size() + 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string why;
        const HResult hr = updateRegistryFile(
            file,
            [](RegistryFile& r) {
                r.setKey("HKEY_CLASSES_ROOT\\Long", {{"@", std::string(500, 'x')}});
            },
            why);
        (void)!::write(pipeEnds[1], why.data(), why.size());
        ::_exit(hr == hr::WriteRegistryDb ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string why;
    char buffer[512];
    // read returns 0 only when no process holds the write end any more. The parent has closed its
    // own copy above, so the loop ends when the child exits.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        why.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Crossing the limit raises SIGXFSZ, which by default ends the process. Just when that signal
    // is held off does the write return an error that can be reported.
    ASSERT_TRUE(WIFEXITED(status)) << "the limit's signal ended the writer";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail: " << why;
    EXPECT_EQ(why, file.string() + ": cannot be written: File too large");
    EXPECT_EQ(readAll(file), OtherClass);
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"registry.txt"});
}

// A writer ended by a signal at any moment: the file is whole and no temporary file is left.
TEST_F(RegistryFileOnDisk, AWriterEndedByASignalLeavesNoTemporaryFile) {
    // The child reports after update number round and keeps on writing, so the signal meets a
    // different moment each time: in round 3 the byte comes after the fourth update, n being 3.
    for (int round = 0; round < 20; ++round) {
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeEnds[0]);
            for (int n = 0;; ++n) {
                std::string why;
                (void)updateRegistryFile(
                    file,
                    [&](RegistryFile& r) {
                        // The value changes on each pass, because an update that changes nothing
                        // would write nothing and leave no write to interrupt.
                        r.setKey("HKEY_CLASSES_ROOT\\A", {{"@", std::to_string(n)}});
                    },
                    why);
                if (n == round) (void)!::write(pipeEnds[1], "w", 1);  // it writes, and goes on writing
            }
        }
        ::close(pipeEnds[1]);
        char c = 0;
        // Waiting for the byte makes sure that at least one update is complete, so the file must
        // exist when the folder is checked. If the child ends early, read returns 0 and the test
        // fails instead of hanging.
        ASSERT_EQ(::read(pipeEnds[0], &c, 1), 1);
        ::close(pipeEnds[0]);
        ASSERT_EQ(::kill(child, SIGTERM), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child has to end by the signal itself; its loop has no other way out.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
        EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"registry.txt"})
            << "round " << round;
        RegistryFile r;
        EXPECT_EQ(RegistryFile::read(file, r, error), hr::Ok) << error;
        // Which update was the last to get through is left to chance, so the check asks for some
        // value and not for a certain number.
        EXPECT_TRUE(r.value("HKEY_CLASSES_ROOT\\A")) << "round " << round;
    }
}

struct PathCase {
    const char* registry;
    const char* config;
    const char* home;
    const char* expected;
};

TEST(RegistryFilePath, FollowsTheSettingThenTheConfigFolderThenHome) {
    // The cases go down the order of preference. An empty CABINET_REGISTRY or XDG_CONFIG_HOME is
    // passed over in favour of the next choice, and the name cabinet/registry.txt is added to a
    // folder but not to a path given in full.
    const PathCase cases[] = {
        {"/srv/reg.txt", "/cfg", "/home/u", "/srv/reg.txt"},
        {"", "/cfg", "/home/u", "/cfg/cabinet/registry.txt"},
        {nullptr, nullptr, "/home/u", "/home/u/.config/cabinet/registry.txt"},
        {nullptr, "", "/home/u", "/home/u/.config/cabinet/registry.txt"},
    };
    for (const PathCase& c : cases) {
        // The guards live for one pass of the loop and set all three variables, so neither the
        // user's own environment nor the previous case decides the result.
        test::ScopedEnvironment registry("CABINET_REGISTRY", c.registry);
        test::ScopedEnvironment config("XDG_CONFIG_HOME", c.config);
        test::ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(registryFilePath(), fs::path(c.expected));
    }
}

TEST(RegistryFilePath, ClassKeysNameTheClassInRegistryNotation) {
    // The id is given in lower case and has to come out in upper case, with its braces.
    EXPECT_EQ(classKey(Guid::of("{14fe31ca-3b05-11d4-8afa-0020cb081f7a}")),
              "HKEY_CLASSES_ROOT\\CLSID\\{14FE31CA-3B05-11D4-8AFA-0020CB081F7A}");
}

}  // namespace
}  // namespace cab::os
