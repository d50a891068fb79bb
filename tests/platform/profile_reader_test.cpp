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
#include "tests/platform/support/temp_folder.h"

namespace cab::os {

void PrintTo(const ProfileString& value, std::ostream* out) {
    *out << '"' << value.text << "\" (" << value.count << ')';
}

namespace {

using namespace std::string_literals;

// Leaves the platform reading UTF-8 with nothing held, whatever a test changed.
class ProfileReader : public ::testing::Test {
  protected:
    void SetUp() override {
        setAnsiCodePage("UTF-8");
        clearProfileCache();
    }
    void TearDown() override { setAnsiCodePage("UTF-8"); }

    test::TempFolder folder;
};

struct ReadCase {
    const char* name;
    std::optional<std::string> file;  // nullopt: there is no file
    std::string section;
    std::string key;
    std::string defaultText;
    std::uint32_t bufferSize;
    ProfileString expected;
    std::string codePage = "UTF-8";
};

const std::string kLong254(254, 'x');
const std::string kLong255 = kLong254 + "y";

const ReadCase kReadCases[] = {
    // letter case
    {"SectionAndKeyIgnoreAsciiCase", "[Main]\nSpeed=12\n", "mAIN", "SPEED", "d", 255, {"12", 2}},
    {"Utf8LatinLettersIgnoreCase", "[Grün]\nÄrger=1\nŒuvre=2\n", "GRÜN", "äRGER", "d", 255, {"1", 1}},
    {"Utf8LatinExtendedIgnoresCase", "[Grün]\nŒuvre=2\n", "grün", "œUVRE", "d", 255, {"2", 1}},
    {"Windows1252LettersIgnoreCase",
     "[Gr\xDCn]\n\x8A\x9F=1\n",
     "grün",
     "šŸ",
     "d",
     255,
     {"1", 1},
     "WINDOWS-1252"},
    {"SharpSIsNotDoubleS", "[Main]\nStraße=1\n", "Main", "STRASSE", "d", 255, {"d", 1}},
    // blanks
    {"BlanksAroundNamesAndValues",
     "  [ Main ]  \n \t Speed \t=\t 12 \t\n",
     "Main",
     "Speed",
     "d",
     255,
     {"12", 2}},
    {"BlanksInsideAValueStay", "[Main]\nTitle = Line  One \n", "Main", "Title", "d", 255, {"Line  One", 9}},
    {"BlanksInsideNamesStay", "[Main Page]\nLine Speed=3\n", "main page", "line speed", "d", 255, {"3", 1}},
    {"BlankValueIsEmptyNotDefault", "[Main]\nSpeed=  \t\n", "Main", "Speed", "d", 255, {"", 0}},
    {"EmptyValue", "[Main]\nSpeed=\n", "Main", "Speed", "d", 255, {"", 0}},
    // quotes
    {"DoubleQuotesRemoved", "[Main]\nT=  \"  padded  \"  \n", "Main", "T", "d", 255, {"  padded  ", 10}},
    {"SingleQuotesRemoved", "[Main]\nT='x'\n", "Main", "T", "d", 255, {"x", 1}},
    {"EmptyQuotesGiveEmpty", "[Main]\nT=\"\"\n", "Main", "T", "d", 255, {"", 0}},
    {"OnlyOnePairRemoved", "[Main]\nT=\"\"x\"\"\n", "Main", "T", "d", 255, {"\"x\"", 3}},
    {"MixedQuotesStay", "[Main]\nT=\"x'\n", "Main", "T", "d", 255, {"\"x'", 3}},
    {"LoneQuoteStays", "[Main]\nT=\"\n", "Main", "T", "d", 255, {"\"", 1}},
    {"OpeningQuoteAloneStays", "[Main]\nT='abc\n", "Main", "T", "d", 255, {"'abc", 4}},
    {"ClosingQuoteAloneStays", "[Main]\nT=abc\"\n", "Main", "T", "d", 255, {"abc\"", 4}},
    // comments and ';'
    {"CommentLinesSkipped", "[Main]\n;Speed=1\n \t; Speed=2\nSpeed=3\n", "Main", "Speed", "d", 255, {"3", 1}},
    {"CommentedKeyIsMissing", "[Main]\n;Speed=1\n", "Main", "Speed", "d", 255, {"d", 1}},
    {"CommentedSectionIsMissing", ";[Main]\nSpeed=1\n", "Main", "Speed", "d", 255, {"d", 1}},
    {"SemicolonAfterValueIsPartOfIt", "[Main]\nSpeed=12 ; rpm\n", "Main", "Speed", "d", 255, {"12 ; rpm", 8}},
    {"SemicolonInsideQuotesKept", "[Main]\nT=\"a;b\"\n", "Main", "T", "d", 255, {"a;b", 3}},
    {"TextAfterSectionHeaderIgnored", "[Main] ; the first\nSpeed=1\n", "Main", "Speed", "d", 255, {"1", 1}},
    // duplicates
    {"FirstDuplicateKeyWins", "[Main]\nSpeed=1\nSPEED=2\n", "Main", "speed", "d", 255, {"1", 1}},
    {"FirstDuplicateSectionWins",
     "[Main]\nA=1\n[Other]\nA=x\n[MAIN]\nA=2\n",
     "main",
     "A",
     "d",
     255,
     {"1", 1}},
    {"KeysOfARepeatedSectionAreIgnored",
     "[Main]\nA=1\n[Other]\n[MAIN]\nB=3\n",
     "Main",
     "B",
     "d",
     255,
     {"d", 1}},
    {"SectionAfterARepeatedOneIsRead",
     "[Main]\n[Main]\nA=1\n[Other]\nB=2\n",
     "Other",
     "B",
     "d",
     255,
     {"2", 1}},
    // lengths and the buffer
    {"Entry254OfBuffer255ComesWhole", "[Main]\nL=" + kLong254 + "\n", "Main", "L", "d", 255, {kLong254, 254}},
    {"Entry255OfBuffer255IsCut", "[Main]\nL=" + kLong255 + "\n", "Main", "L", "d", 255, {kLong254, 254}},
    {"CutCountsCharactersNotBytes", "[Main]\nL=äöü\n", "Main", "L", "d", 3, {"äö", 2}},
    {"BufferSizeZeroGivesNothing", "[Main]\nL=abc\n", "Main", "L", "d", 0, {"", 0}},
    {"BufferSizeOneGivesNothing", "[Main]\nL=abc\n", "Main", "L", "d", 1, {"", 0}},
    {"DefaultIsCutToo", std::nullopt, "Main", "L", "abcdef", 4, {"abc", 3}},
    // missing things
    {"MissingFile", std::nullopt, "Main", "Speed", "fallback", 255, {"fallback", 8}},
    {"EmptyFile", "", "Main", "Speed", "fallback", 255, {"fallback", 8}},
    {"MissingSection", "[Main]\nSpeed=1\n", "Other", "Speed", "fallback", 255, {"fallback", 8}},
    {"MissingKey", "[Main]\nSpeed=1\n", "Main", "Rate", "fallback", 255, {"fallback", 8}},
    {"KeyOfAnotherSectionIsMissing", "[A]\nX=1\n[B]\nY=2\n", "A", "Y", "fallback", 255, {"fallback", 8}},
    // the default
    {"DefaultTrailingBlanksRemoved", std::nullopt, "Main", "Speed", "abc  \t ", 255, {"abc", 3}},
    {"DefaultOf255BlanksIsEmpty", std::nullopt, "Main", "Speed", std::string(255, ' '), 255, {"", 0}},
    {"DefaultLeadingBlanksStay", std::nullopt, "Main", "Speed", "  abc ", 255, {"  abc", 5}},
    {"DefaultBadUtf8Replaced", std::nullopt, "Main", "Speed", "a\xFF", 255, {"a\uFFFD", 2}},
    {"FoundValueIsNotTrimmedLikeTheDefault", "[Main]\nT=\"ab  \"\n", "Main", "T", "d", 255, {"ab  ", 4}},
    // code pages and bad bytes
    {"Windows1252Letters", "[Main]\nName=\xE4\xDF\n", "Main", "Name", "d", 255, {"äß", 2}, "WINDOWS-1252"},
    {"Windows1252EuroSign", "[Main]\nPrice=5\x80\n", "Main", "Price", "d", 255, {"5€", 2}, "WINDOWS-1252"},
    {"Windows1252UnassignedByte",
     "[Main]\nName=a\x81z\n",
     "Main",
     "Name",
     "d",
     255,
     {"a\uFFFDz", 3},
     "WINDOWS-1252"},
    {"Utf8ReadAsWindows1252", "[Main]\nName=\xC3\xA4\n", "Main", "Name", "d", 255, {"Ã¤", 2}, "WINDOWS-1252"},
    {"Windows1252ReadAsUtf8", "[Main]\nName=\xE4\xDF\n", "Main", "Name", "d", 255, {"\uFFFD\uFFFD", 2}},
    {"Utf8StrayBytes",
     "[Main]\nName=a\xFF"
     "b\x80"
     "c\n",
     "Main",
     "Name",
     "d",
     255,
     {"a\uFFFDb\uFFFDc", 5}},
    {"Utf8OverlongForm", "[Main]\nName=\xC0\xAF\n", "Main", "Name", "d", 255, {"\uFFFD\uFFFD", 2}},
    {"Utf8Surrogate", "[Main]\nName=\xED\xA0\x80\n", "Main", "Name", "d", 255, {"\uFFFD\uFFFD\uFFFD", 3}},
    {"Utf8BeyondTheLastCharacter",
     "[Main]\nName=\xF4\x90\x80\x80\n",
     "Main",
     "Name",
     "d",
     255,
     {"\uFFFD\uFFFD\uFFFD\uFFFD", 4}},
    {"Utf8FiveByteForm",
     "[Main]\nName=\xF8\x88\x80\x80\x80\n",
     "Main",
     "Name",
     "d",
     255,
     {"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", 5}},
    {"Utf8CutShortAtTheEnd", "[Main]\nName=\xE4\xB8", "Main", "Name", "d", 255, {"\uFFFD\uFFFD", 2}},
    {"Utf8FourByteCharacter", "[Main]\nName=😀!\n", "Main", "Name", "d", 2, {"😀", 1}},
    {"BadByteInANameStillMatchesAsReplacement", "[M\xFF]\nA=1\n", "M\uFFFD", "A", "d", 255, {"1", 1}},
    {"NulByteReplaced", "[Main]\nName=a\0b\n"s, "Main", "Name", "d", 255, {"a\uFFFDb", 3}},
    {"Utf8BomSkipped", "\xEF\xBB\xBF[Main]\nA=1\n", "Main", "A", "d", 255, {"1", 1}},
    {"Utf8BomMarksTheFileAsUtf8",
     "\xEF\xBB\xBF[Main]\nA=ä\n",
     "Main",
     "A",
     "d",
     255,
     {"ä", 1},
     "WINDOWS-1252"},
    {"AsciiFileInWindows1252", "[Main]\nA=x\n", "Main", "A", "d", 255, {"x", 1}, "WINDOWS-1252"},
    {"StationFileInWindows1252",
     "[Footer]\nF4=Gr\xFCn.gif\n",
     "Footer",
     "F4",
     "d",
     255,
     {"Grün.gif", 8},
     "WINDOWS-1252"},
    {"StationFileInWindows1251", "[Main]\nA=\xC4\xE0\n", "Main", "A", "d", 255, {"Да", 2}, "WINDOWS-1251"},
    // UTF-16 files with their byte-order mark
    {"Utf16LittleEndian", "\xFF\xFE[\0M\0]\0\r\0\n\0A\0=\0\xFC\0\r\0\n\0"s, "M", "A", "d", 255, {"ü", 1}},
    {"Utf16BigEndian", "\xFE\xFF\0[\0M\0]\0\n\0A\0=\x20\xAC"s, "M", "A", "d", 255, {"€", 1}},
    {"Utf16IgnoresTheCodePage",
     "\xFF\xFE[\0M\0]\0\n\0A\0=\0\xE4\0"s,
     "M",
     "A",
     "d",
     255,
     {"ä", 1},
     "WINDOWS-1252"},
    {"Utf16SurrogatePair", "\xFF\xFE[\0M\0]\0\n\0A\0=\0\x3D\xD8\x00\xDE"s, "M", "A", "d", 255, {"😀", 1}},
    {"Utf16UnpairedSurrogate", "\xFF\xFE[\0M\0]\0\n\0A\0=\0\x3D\xD8x\0"s, "M", "A", "d", 255, {"\uFFFDx", 2}},
    {"Utf16OddLastByteDropped", "\xFF\xFE[\0M\0]\0\n\0A\0=\0z\0!"s, "M", "A", "d", 255, {"z", 1}},
    {"Utf16NulCharacterReplaced",
     "\xFF\xFE[\0M\0]\0\n\0A\0=\0a\0\0\0b\0"s,
     "M",
     "A",
     "d",
     255,
     {"a\uFFFDb", 3}},
    {"Utf16CtrlZAfterAValue", "\xFF\xFE[\0M\0]\0\n\0A\0=\0z\0\x1A\0"s, "M", "A", "d", 255, {"z", 1}},
    {"Utf16WithoutAMarkIsNotUtf16", "[\0M\0]\0\n\0A\0=\0z\0"s, "M", "A", "d", 255, {"d", 1}},
    {"Utf8BomOnlyCountsAtTheStart", "[Main]\nA=\xEF\xBB\xBFx\n", "Main", "A", "d", 255, {"\uFEFFx", 2}},
    // control characters around values and names, as the station's reader trims them
    {"CtrlZAfterAValue", "[Main]\nF4=TRUE\x1A\n", "Main", "F4", "d", 255, {"TRUE", 4}},
    {"CtrlZAsTheFilesLastByte", "[Main]\nF4=TRUE\r\n\x1A", "Main", "F4", "d", 255, {"TRUE", 4}},
    {"VerticalTabAfterAValue", "[Main]\nF4=TRUE\v\n", "Main", "F4", "d", 255, {"TRUE", 4}},
    {"FormFeedAfterAValue", "[Main]\nF4=TRUE\f\n", "Main", "F4", "d", 255, {"TRUE", 4}},
    {"ControlCharactersBeforeAValue", "[Main]\nF4=\x1A\v\fTRUE\n", "Main", "F4", "d", 255, {"TRUE", 4}},
    {"ControlCharactersAroundNames", "\f[Main]\x1A\n\vF4\x1A=1\n", "Main", "F4", "d", 255, {"1", 1}},
    {"ControlCharacterInsideAValueStays",
     "[Main]\nT=a\x1A"
     "b\n",
     "Main",
     "T",
     "d",
     255,
     {"a\x1A"
      "b",
      3}},
    {"OtherControlCharactersStay", "[Main]\nT=a\x01\n", "Main", "T", "d", 255, {"a\x01", 2}},
    // blanks around the requested names
    {"BlanksAroundRequestedNames", "[Main]\nSpeed=12\n", " \tMain ", "  Speed\t", "d", 255, {"12", 2}},
    {"ControlCharactersAroundRequestedNames",
     "[Main]\nSpeed=12\n",
     "\x1AMain\f",
     "\vSpeed",
     "d",
     255,
     {"12", 2}},
    {"BlanksInsideRequestedNamesCount", "[Main]\nLine Speed=3\n", "Main", "Line  Speed", "d", 255, {"d", 1}},
    // lines
    {"CrOnlyLines", "[Main]\rA=1\rB=2\r", "Main", "B", "d", 255, {"2", 1}},
    {"CrOnlyLinesWithoutAFinalEnd", "[Main]\rA=1\rB=2", "Main", "A", "d", 255, {"1", 1}},
    {"CrCrLfLines", "[Main]\r\r\nA=1\r\r\nB=2\r\r\n", "Main", "A", "d", 255, {"1", 1}},
    {"StrayCrAfterAValueEndsTheLine", "[Main]\nA=1\rB=2\n", "Main", "B", "d", 255, {"2", 1}},
    {"LfCrLines", "[Main]\n\rA=1\n\rB=2\n\r", "Main", "B", "d", 255, {"2", 1}},
    {"CrLfLines", "[Main]\r\nA=1\r\nB=2\r\n", "Main", "B", "d", 255, {"2", 1}},
    {"MixedLineEnds", "[Main]\r\nA=1\nB=2\r\n", "Main", "A", "d", 255, {"1", 1}},
    {"CrLfAfterQuotedValue", "[Main]\r\nT=\"x \"\r\n", "Main", "T", "d", 255, {"x ", 2}},
    {"LastLineWithoutLineEnd", "[Main]\nA=1", "Main", "A", "d", 255, {"1", 1}},
    {"LineWithoutEqualsIsNoKey", "[Main]\nSpeed\n", "Main", "Speed", "d", 255, {"d", 1}},
    {"KeyAfterALineWithoutEquals", "[Main]\nSpeed\nSpeed=5\n", "Main", "Speed", "d", 255, {"5", 1}},
    {"FirstEqualsSplits", "[Main]\nA = b = c\n", "Main", "A", "d", 255, {"b = c", 5}},
    {"EmptyNameIsNoKey", "[Main]\n=1\n", "Main", "", "d", 255, {"d", 1}},
    {"KeysBeforeAnySectionBelongToNone", "Speed=1\n[Main]\n", "Main", "Speed", "d", 255, {"d", 1}},
    {"KeysBeforeAnySectionAreNotTheEmptySection", "Speed=1\n", "", "Speed", "d", 255, {"d", 1}},
    {"EmptyBracketsNameTheEmptySection", "[ ]\nSpeed=1\n", "", "Speed", "d", 255, {"1", 1}},
    {"BrokenHeaderEndsTheSection", "[Main]\nA=1\n[Broken\nB=2\n", "Main", "B", "d", 255, {"d", 1}},
    {"KeysBeforeABrokenHeaderStay", "[Main]\nA=1\n[Broken\nB=2\n", "Main", "A", "d", 255, {"1", 1}},
};

class ProfileReadCase : public ProfileReader, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ProfileReadCase, GivesTheExpectedText) {
    const ReadCase& c = GetParam();
    setAnsiCodePage(c.codePage);
    const std::string path = c.file ? folder.write(std::string(c.name) + ".ini", *c.file)
                                    : (folder.path() / "absent.ini").string();
    EXPECT_EQ(getPrivateProfileString(c.section, c.key, c.defaultText, c.bufferSize, path), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileReadCase, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST_F(ProfileReader, ADirectoryCountsAsMissing) {
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, folder.path().string()),
              (ProfileString{"d", 1}));
}

TEST_F(ProfileReader, AFifoCountsAsMissingWithoutWaitingForAWriter) {
    const auto fifo = (folder.path() / "pipe.ini").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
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
    if (child == 0) {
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
    bytes.resize(kMaxProfileFileBytes + 1, ' ');
    const auto large = folder.write("large.ini", bytes);
    bytes.resize(kMaxProfileFileBytes);
    const auto atTheBound = folder.write("bound.ini", bytes);
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, small).text, "1");
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, atTheBound).text, "1");
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, large).text, "d");
}

TEST_F(ProfileReader, TheFileIsNeverWritten) {
    const std::string bytes = "[Main]\r\nA = 1 \r\n";
    const auto path = folder.write("kept.ini", bytes);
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
    EXPECT_EQ(profileParseCount() - before, 1u);
}

TEST_F(ProfileReader, FileRewrittenWithANewSizeIsReadAfresh) {
    const auto path = folder.write("page.ini", "[Main]\nA=1\n");
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, path).text, "1");
    folder.write("page.ini", "[Main]\nA=22\n");
    const auto before = profileParseCount();
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, path).text, "22");
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, path).text, "22");
    EXPECT_EQ(profileParseCount() - before, 1u);
}

TEST_F(ProfileReader, FileRewrittenWithTheSameSizeAndANewTimeIsReadAfresh) {
    const auto path = folder.write("page.ini", "[Main]\nA=1\n");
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
    std::filesystem::last_write_time(replacement, written);
    std::filesystem::rename(replacement, path);
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, path).text, "2");
}

TEST_F(ProfileReader, DeletedFileGivesTheDefault) {
    const auto path = folder.write("page.ini", "[Main]\nA=1\n");
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, path).text, "1");
    std::filesystem::remove(path);
    EXPECT_EQ(getPrivateProfileString("Main", "A", "d", 255, path).text, "d");
}

TEST_F(ProfileReader, ChangingTheCodePageDropsParsedFiles) {
    const auto path = folder.write("page.ini", "[Main]\nName=\xC3\xA4\n");
    EXPECT_EQ(getPrivateProfileString("Main", "Name", "d", 255, path).text, "ä");
    const auto before = profileParseCount();
    setAnsiCodePage("WINDOWS-1252");
    EXPECT_EQ(getPrivateProfileString("Main", "Name", "d", 255, path).text, "Ã¤");
    setAnsiCodePage("UTF-8");
    EXPECT_EQ(getPrivateProfileString("Main", "Name", "d", 255, path).text, "ä");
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
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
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
