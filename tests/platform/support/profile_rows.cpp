/*
 * Supplies the cases for reading one value out of an INI-style profile file. A row holds the
 * file's bytes, the names asked for, the default, the buffer size and the expected text with its
 * count; the code here only builds these rows and reads no file. Where the system's reader answers
 * differently, systemReads() attaches that second answer together with one of the reason texts
 * below, so a row can be checked against either reader. The two PrintTo functions make rows and
 * results readable in test output.
 */
#include "tests/platform/support/profile_rows.h"

#include <string>

namespace cab::os {
// GoogleTest finds PrintTo through the argument's namespace, so this one has to sit in cab::os
// beside ProfileString, not in cab::testing. The quotes make blanks and empty text visible: an
// empty value prints as "" (0), and a kept trailing blank shows before the closing quote.
void PrintTo(const ProfileString& value, std::ostream* out) {
    *out << '"' << value.text << "\" (" << value.count << ')';
}
}  // namespace cab::os

namespace cab::testing {
namespace {

using namespace std::string_literals;
using os::ProfileString;

// The longest text that a buffer of 255 returns whole, since one place is kept for the terminator.
// The rows for a whole and for a cut entry both expect exactly this text with the count 254.
const std::string kLong254(254, 'x');
// One character too long for a buffer of 255. It ends in 'y' rather than 'x', so the expected cut
// result visibly lacks the last character. It must stay below kLong254, because objects at
// namespace scope in one file are initialised from top to bottom and this one copies the other.
const std::string kLong255 = kLong254 + "y";

// A row where the system reads otherwise, kept with the reason.
ProfileRow systemReads(ProfileRow row, ProfileString result, const char* why,
                       bool lastFromBeyondTheFile = false) {
    // The row's own expected result stays as it is; the system's answer is stored beside it, so
    // both remain available. The last flag is for an answer whose final character depends on
    // memory after the file's bytes, and only the row with the odd last byte sets it. Leave it
    // false for an answer that the file's contents settle completely.
    row.system = SystemRead{std::move(result), why, lastFromBeyondTheFile};
    return row;
}

// Used by the Windows-1252 row whose header holds the byte DC (Ü) and whose key holds 8A 9F (ŠŸ),
// while the request asks for "grün" and "šŸ". Folding the code page's letters finds the value "1";
// folding ASCII alone misses the section, so the system's answer is the default "d".
const char* const AsciiCaseOnly =
    "Wine's reader folds the letter case of ASCII letters only; ours folds the code page's letters "
    "too (Ü, Š, Ÿ), as the system's other comparisons that ignore case do";
const char* const AnsiText =
    "the A call hands every text over in the ANSI code page, where a character that 1252 lacks is "
    "'?' (one for each UTF-16 unit); ours gives the file's characters whole";
// Shared by an eight-bit row and a UTF-16 row. For 'a', NUL, 'b' ours gives three characters with
// U+FFFD in the middle, while the system stops after "a" with count 1. In the UTF-16 row the NUL
// is a whole zero unit, not the zero high byte that each ASCII letter has there anyway.
const char* const NulEndsTheValue =
    "Wine's reader ends a value at a NUL; ours reads on with U+FFFD for it, so that a broken value "
    "shows as broken";
// The row's file ends in 'z', 00, '!'. The first two bytes form a whole unit, so ours gives "z"
// with count 1. The system's listed answer is "z!", which holds only if the byte after the file
// happens to be zero; that is why this row also passes true to systemReads().
const char* const OddLastByte =
    "Wine reads the odd last byte of a UTF-16 file as a character of its own, its other half whatever "
    "follows in memory; ours drops what is no whole UTF-16 unit";
// Shows only when a proper line for the same key follows: with "Speed" and then "Speed=5", ours
// gives "5" and the system gives the default. With the bare line alone both readers end at the
// default, so LineWithoutEqualsIsNoKey carries no system answer.
const char* const NoEquals =
    "a line the project check warns of: Wine's reader takes a line without '=' for a key without a "
    "value, which hides a later key of its name; ours reads the later key";
// The row asks for the key "" in [Main]. Ours never takes such a line for a key and returns the
// default "d", where the system returns "1".
const char* const EmptyName =
    "a line the project check warns of: Wine's reader takes \"=1\" for a key named \"\"";
// Explains two rows that differ in opposite directions. With "Speed=1" before any header, asking
// for section "" gives the default in ours and "1" in the system. With "[ ]" above the same line,
// ours finds "1", while the system has already opened its nameless section, treats the header as a
// repeat and gives the default.
const char* const NamelessSection =
    "a line the project check warns of: Wine's reader puts the keys before the first header into a "
    "section named \"\", so a later [ ] repeats it and is ignored";
// For B=2 below "[Broken", ours gives the default and the system gives "2". Keys above the broken
// header are unaffected: A is "1" for both, so KeysBeforeABrokenHeaderStay needs no system answer.
const char* const BrokenHeader =
    "a line the project check warns of: Wine's reader takes a '[' line without ']' for a line of the "
    "section above it, so B stays in [Main]; ours starts no section there";

}  // namespace

// Prints the name alone, which keeps raw file bytes such as NULs, stray FF bytes and UTF-16 text
// out of the test output. A name therefore has to tell its row apart from the others.
void PrintTo(const ProfileRow& row, std::ostream* out) {
    *out << row.name;
}

// A row lists its name, file bytes, section, key, default, buffer size and expected result, then a
// code page if it is not UTF-8. std::nullopt means there is no file at all, which differs from "",
// an empty file. Counts are whole characters without the terminator: "äöü" with buffer size 3
// gives "äö" and 2, and 😀 fits a buffer of 2 as one character. Sizes 0 and 1 both give nothing.
// The default is cut in the same way, but loses only its trailing spaces, not tabs: "abc  \t "
// becomes "abc  \t" with count 6.
std::vector<ProfileRow> profileRows() {
    // Take care with the literals when adding rows. A file with NUL bytes, as in all the UTF-16
    // rows, needs the s suffix, or the string ends at the first NUL. A hex escape swallows every
    // hex digit after it, so a literal is split where a letter from a to f follows, as between
    // "\x1A" and "b"; "\xFCn" needs no split. The first match wins for keys and sections alike,
    // and a repeated section is ignored whole, so a second [MAIN] does not contribute even a new
    // key.
    return {
        // letter case
        {"SectionAndKeyIgnoreAsciiCase", "[Main]\nSpeed=12\n", "mAIN", "SPEED", "d", 255, {"12", 2}},
        {"Utf8LatinLettersIgnoreCase", "[Grün]\nÄrger=1\nŒuvre=2\n", "GRÜN", "äRGER", "d", 255, {"1", 1}},
        {"Utf8LatinExtendedIgnoresCase", "[Grün]\nŒuvre=2\n", "grün", "œUVRE", "d", 255, {"2", 1}},
        systemReads(ProfileRow{"Windows1252LettersIgnoreCase",
                               "[Gr\xDCn]\n\x8A\x9F=1\n",
                               "grün",
                               "šŸ",
                               "d",
                               255,
                               {"1", 1},
                               "WINDOWS-1252"},
                    {"d", 1}, AsciiCaseOnly),
        {"SharpSIsNotDoubleS", "[Main]\nStraße=1\n", "Main", "STRASSE", "d", 255, {"d", 1}},
        // blanks
        {"BlanksAroundNamesAndValues",
         "  [ Main ]  \n \t Speed \t=\t 12 \t\n",
         "Main",
         "Speed",
         "d",
         255,
         {"12", 2}},
        {"BlanksInsideAValueStay",
         "[Main]\nTitle = Line  One \n",
         "Main",
         "Title",
         "d",
         255,
         {"Line  One", 9}},
        {"BlanksInsideNamesStay",
         "[Main Page]\nLine Speed=3\n",
         "main page",
         "line speed",
         "d",
         255,
         {"3", 1}},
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
        {"CommentLinesSkipped",
         "[Main]\n;Speed=1\n \t; Speed=2\nSpeed=3\n",
         "Main",
         "Speed",
         "d",
         255,
         {"3", 1}},
        {"CommentedKeyIsMissing", "[Main]\n;Speed=1\n", "Main", "Speed", "d", 255, {"d", 1}},
        {"CommentedSectionIsMissing", ";[Main]\nSpeed=1\n", "Main", "Speed", "d", 255, {"d", 1}},
        {"SemicolonAfterValueIsPartOfIt",
         "[Main]\nSpeed=12 ; rpm\n",
         "Main",
         "Speed",
         "d",
         255,
         {"12 ; rpm", 8}},
        {"SemicolonInsideQuotesKept", "[Main]\nT=\"a;b\"\n", "Main", "T", "d", 255, {"a;b", 3}},
        {"TextAfterSectionHeaderIgnored",
         "[Main] ; the first\nSpeed=1\n",
         "Main",
         "Speed",
         "d",
         255,
         {"1", 1}},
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
        {"Entry254OfBuffer255ComesWhole",
         "[Main]\nL=" + kLong254 + "\n",
         "Main",
         "L",
         "d",
         255,
         {kLong254, 254}},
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
        {"DefaultTrailingSpacesRemoved", std::nullopt, "Main", "Speed", "abc  \t ", 255, {"abc  \t", 6}},
        {"DefaultOf255BlanksIsEmpty", std::nullopt, "Main", "Speed", std::string(255, ' '), 255, {"", 0}},
        {"DefaultLeadingBlanksStay", std::nullopt, "Main", "Speed", "  abc ", 255, {"  abc", 5}},
        systemReads(
            ProfileRow{"DefaultBadUtf8Replaced", std::nullopt, "Main", "Speed", "a\xFF", 255, {"a\uFFFD", 2}},
            {"a?", 2}, AnsiText),
        {"FoundValueIsNotTrimmedLikeTheDefault", "[Main]\nT=\"ab  \"\n", "Main", "T", "d", 255, {"ab  ", 4}},
        // code pages and bad bytes
        {"Windows1252Letters",
         "[Main]\nName=\xE4\xDF\n",
         "Main",
         "Name",
         "d",
         255,
         {"äß", 2},
         "WINDOWS-1252"},
        {"Windows1252EuroSign",
         "[Main]\nPrice=5\x80\n",
         "Main",
         "Price",
         "d",
         255,
         {"5€", 2},
         "WINDOWS-1252"},
        {"Windows1252UnassignedByte",
         "[Main]\nName=a\x81z\n",
         "Main",
         "Name",
         "d",
         255,
         {"a\u0081z", 3},
         "WINDOWS-1252"},
        {"Utf8ReadAsWindows1252",
         "[Main]\nName=\xC3\xA4\n",
         "Main",
         "Name",
         "d",
         255,
         {"Ã¤", 2},
         "WINDOWS-1252"},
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
        systemReads(
            ProfileRow{"NulByteReplaced", "[Main]\nName=a\0b\n"s, "Main", "Name", "d", 255, {"a\uFFFDb", 3}},
            {"a", 1}, NulEndsTheValue),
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
        {"StationFileInWindows1251",
         "[Main]\nA=\xC4\xE0\n",
         "Main",
         "A",
         "d",
         255,
         {"Да", 2},
         "WINDOWS-1251"},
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
        systemReads(ProfileRow{"Utf16SurrogatePair",
                               "\xFF\xFE[\0M\0]\0\n\0A\0=\0\x3D\xD8\x00\xDE"s,
                               "M",
                               "A",
                               "d",
                               255,
                               {"😀", 1}},
                    {"??", 2}, AnsiText),
        systemReads(ProfileRow{"Utf16UnpairedSurrogate",
                               "\xFF\xFE[\0M\0]\0\n\0A\0=\0\x3D\xD8x\0"s,
                               "M",
                               "A",
                               "d",
                               255,
                               {"\uFFFDx", 2}},
                    {"?x", 2}, AnsiText),
        systemReads(
            ProfileRow{
                "Utf16OddLastByteDropped", "\xFF\xFE[\0M\0]\0\n\0A\0=\0z\0!"s, "M", "A", "d", 255, {"z", 1}},
            {"z!", 2}, OddLastByte, true),
        systemReads(ProfileRow{"Utf16NulCharacterReplaced",
                               "\xFF\xFE[\0M\0]\0\n\0A\0=\0a\0\0\0b\0"s,
                               "M",
                               "A",
                               "d",
                               255,
                               {"a\uFFFDb", 3}},
                    {"a", 1}, NulEndsTheValue),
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
        {"BlanksInsideRequestedNamesCount",
         "[Main]\nLine Speed=3\n",
         "Main",
         "Line  Speed",
         "d",
         255,
         {"d", 1}},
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
        systemReads(ProfileRow{"KeyAfterALineWithoutEquals",
                               "[Main]\nSpeed\nSpeed=5\n",
                               "Main",
                               "Speed",
                               "d",
                               255,
                               {"5", 1}},
                    {"d", 1}, NoEquals),
        {"FirstEqualsSplits", "[Main]\nA = b = c\n", "Main", "A", "d", 255, {"b = c", 5}},
        systemReads(ProfileRow{"EmptyNameIsNoKey", "[Main]\n=1\n", "Main", "", "d", 255, {"d", 1}}, {"1", 1},
                    EmptyName),
        {"KeysBeforeAnySectionBelongToNone", "Speed=1\n[Main]\n", "Main", "Speed", "d", 255, {"d", 1}},
        systemReads(
            ProfileRow{
                "KeysBeforeAnySectionAreNotTheEmptySection", "Speed=1\n", "", "Speed", "d", 255, {"d", 1}},
            {"1", 1}, NamelessSection),
        systemReads(
            ProfileRow{"EmptyBracketsNameTheEmptySection", "[ ]\nSpeed=1\n", "", "Speed", "d", 255, {"1", 1}},
            {"d", 1}, NamelessSection),
        systemReads(
            ProfileRow{
                "BrokenHeaderEndsTheSection", "[Main]\nA=1\n[Broken\nB=2\n", "Main", "B", "d", 255, {"d", 1}},
            {"2", 1}, BrokenHeader),
        {"KeysBeforeABrokenHeaderStay", "[Main]\nA=1\n[Broken\nB=2\n", "Main", "A", "d", 255, {"1", 1}},
    };
}

}  // namespace cab::testing
