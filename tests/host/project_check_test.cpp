/*
 * Checks the project check, which reads a project folder, can run its page for each machine and
 * resolution, and lists what is wrong and where it shows. Most tests copy the demo line, break one
 * thing in the copy and compare the resulting problems with exact texts. Later tests cover the
 * grouping of runs into words, the command with its exit codes and streams, and the project that
 * the README builds. Since the demo line is the common starting point, a change to it can shift
 * the counts and line numbers expected here.
 */
#include "host/project_check.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/project_check_command.h"
#include "host/project_check_run.h"
#include "host/station.h"
#include "platform/os/profile_reader.h"
#include "tests/support/project_folder.h"

namespace cab::host {
namespace {

namespace fs = std::filesystem;

const fs::path DemoLine = fs::path(CABINET_SOURCE_DIR) / "examples" / "demo-line";

// The file is read as raw bytes, which the tests with Windows-1252 text depend on. A file that
// cannot be opened gives an empty string, not an error.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class ProjectCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every test breaks its own copy, so the example in the source tree stays whole and no
        // breakage carries over to the next test.
        fs::copy(DemoLine, folder.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    // With the default options the page is run as well; tests that need just the findings from the
    // files pass runPage = false.
    ProjectCheck check(const CheckOptions& options = {}) {
        return checkProject(folder.path(), "Orm_Cabinet", options);
    }
    // Replaces the definition of one variable in process-variables.txt (an empty line removes it).
    void define(const std::string& name, const std::string& line) {
        std::istringstream in(readFile(folder.path() / "process-variables.txt"));
        // The name counts only at the start of a line and with a space after it. A removed
        // variable leaves an empty line, so the lines below keep their numbers.
        std::string out, l;
        while (std::getline(in, l)) out += (l.starts_with(name + " ") ? line : l) + "\n";
        // A definition that replaced no line is appended. When line is empty, find returns 0,
        // since an empty text is found in every text, and nothing is added.
        if (out.find(line) == std::string::npos) out += line + "\n";
        folder.write("process-variables.txt", out);
    }
    // Joins place and text as "where: what" and keeps the order of c.problems, so that whole
    // messages can be compared.
    static std::vector<std::string> problems(const ProjectCheck& c, Severity severity = Severity::Error) {
        std::vector<std::string> out;
        for (const auto& p : c.problems)
            if (p.severity == severity) out.push_back(p.where + ": " + p.what);
        return out;
    }
    // Gives the first problem whose place matches exactly, or nullptr. The pointer leads into c,
    // so c must outlive it.
    static const Problem* find(const ProjectCheck& c, const std::string& where) {
        for (const auto& p : c.problems)
            if (p.where == where) return &p;
        return nullptr;
    }

    test::ProjectFolder folder;
};

TEST_F(ProjectCheckTest, TheDemoLineIsCleanWithoutAWarning) {
    const ProjectCheck c = check();
    EXPECT_TRUE(c.problems.empty()) << checkReport(c);
    EXPECT_TRUE(c.pageRan);
    EXPECT_EQ(c.machines, 5);
    EXPECT_EQ(c.codePage, 1252u);
    // 5 machines at 3 resolutions make 15 plans, ordered by machine and then by resolution: index
    // 2 is machine 1 at 1280.
    ASSERT_EQ(c.plans.size(), 15u);
    const auto& m1 = c.plans[2];  // machine 1 at 1280
    // Keys are numbered from 1 but stored from 0, so keys[10] is key 11.
    EXPECT_EQ(m1.keys[10].picture, "Standard\\F_Exit_1280.gif");
    EXPECT_TRUE(m1.keys[3].offered);
    EXPECT_FALSE(m1.keys[6].offered) << "machine 1 does not offer key 7";
    // The alarm strip lays itself out inside the page at every resolution, and the report says so.
    const std::string report = checkReport(c);
    for (const PagePlan& p : c.plans) {
        SCOPED_TRACE(std::to_string(p.machine) + " at " + std::to_string(p.resolution));
        ASSERT_TRUE(p.strip);
        EXPECT_TRUE(p.strip->inside);
        EXPECT_EQ(p.strip->pageWidth, p.resolution);
        // The bottom edge may touch the end of the page but not pass it.
        EXPECT_LE(p.strip->top + p.strip->height, p.strip->pageHeight);
    }
    EXPECT_NE(report.find("inside the page at 7,665, 1010 x 22 px"), std::string::npos) << report;
}

TEST(StripPlacement, InsideThePageMeansEveryEdgeWithinIt) {
    struct Row {
        // The values begin with left, top, width and height, then the page's width and height. 6 +
        // 789 = 795 fits into 800, and 0 + 800 with 583 + 17 = 600 just touches both edges. 6 +
        // 795 = 801 is one pixel too wide, and a strip of width 0 is not inside either.
        StripPlacement s;
        bool inside;
    } rows[] = {
        {{6, 520, 789, 17, 800, 600, 0}, true},    {{0, 583, 800, 17, 800, 600, 0}, true},
        {{9, 887, 1262, 29, 1024, 768, 0}, false}, {{-1, 10, 100, 17, 800, 600, 0}, false},
        {{6, 520, 795, 17, 800, 600, 0}, false},   {{6, 520, 0, 17, 800, 600, 0}, false},
    };
    for (const Row& r : rows) EXPECT_EQ(r.s.insidePage(), r.inside) << r.s.left << "," << r.s.top;
}

TEST_F(ProjectCheckTest, ReportsWhatACommissioningEngineerMustHearOfOnceWithWhereItShows) {
    // This INI has three faults: F5 is neither TRUE nor FALSE, [Machine3] is left out, and F10 has
    // 300 characters where the page reads 254. The two changes to pictures below add one missing
    // and one damaged file.
    folder.write("Orm_Cabinet/Orm_Cabinet.ini",
                 "[Machine1]\nF4=TRUE\nF5=yes\n[Machine2]\nF4=TRUE\n[Machine4]\n[Machine5]\n"
                 "[Footer]\nF4=Standard\\F_Machine_1280.gif\nF10=" +
                     std::string(300, 'x') + "\n");
    folder.remove("Standard/F_Exit_800.gif");
    folder.write("Standard/F_FollowUpMalFunction_1024.gif", "GIF89a broken");
    const ProjectCheck c = check({.runPage = false});
    // Each row pairs a problem with the words for the runs it shows in. The overlong entry is tied
    // to no run, so its words are empty.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Orm_Cabinet\\Orm_Cabinet.ini [Machine1] F5: 'yes' is neither TRUE nor FALSE: the page takes it as "
         "FALSE",
         "on machine 1 at every resolution"},
        {"Orm_Cabinet\\Orm_Cabinet.ini [Machine3]: missing: on machine 3 the page offers no machine key",
         "on machine 3 at every resolution"},
        {"Orm_Cabinet\\Orm_Cabinet.ini [Footer] F10: the entry has 300 characters; the page reads only the "
         "first 254",
         ""},
        {"Standard\\F_FollowUpMalFunction_1024.gif: cannot be loaded (the picture of key 3)",
         "on every machine at 1024"},
        {"Standard\\F_Exit_800.gif: missing (the picture of key 11)", "on every machine at 800"},
    };
    const auto found = problems(c);
    // The equal count together with the search for each row means that nothing else is reported. A
    // picture missing on all five machines must therefore be one problem with five runs, not five
    // problems.
    EXPECT_EQ(found.size(), expected.size()) << checkReport(c);
    for (const auto& [problem, runs] : expected) {
        const auto it = std::find(found.begin(), found.end(), problem);
        ASSERT_NE(it, found.end()) << problem << "\n\n" << checkReport(c);
        // found keeps the order of c.problems, so its index serves there too, as long as no
        // warning stands before the error.
        EXPECT_EQ(describeRuns(c.problems[static_cast<std::size_t>(it - found.begin())].runs, c.runs), runs)
            << problem;
    }
}

// Each of these makes the page report at start-up or show on a station; none may pass.
struct Breakage {
    const char* name;
    const char* variable;  // the variable to redefine
    const char* line;      // its new definition, or "" to remove it
    const char* where;     // the problem that must be listed
    const char* what;      // a part of its text
    const char* report;    // a part of what the page reported, "" when only the files show it
};

// Several rows turn on the range of a type: UI1 ends at 255, so it cannot hold the resolution 800,
// and a machine count of 300 overflows a Byte. A count of 7 makes the page ask for a sixth
// designation, which the demo line does not define.
const Breakage Breakages[] = {
    {"MissingResolution", "parameter<.aufloesung>", "", "parameter<.aufloesung>", "not defined",
     "Unknown process variable 'parameter<.aufloesung>'"},
    {"ResolutionNoNumber", "parameter<.aufloesung>", "parameter<.aufloesung> BSTR high",
     "parameter<.aufloesung>", "BSTR \"high\", which does not convert to Integer", ""},
    {"ResolutionTooSmallAType", "parameter<.aufloesung>", "parameter<.aufloesung> UI1 200",
     "parameter<.aufloesung>", "cannot hold the resolution 800", ""},
    {"MachineCountOver255", "parameter<.maschinenanzahl>", "parameter<.maschinenanzahl> I2 300",
     "parameter<.maschinenanzahl>", "does not convert to Byte (overflow)", "Overflow"},
    {"OwnNameNoText", "Ch-1.intern<.ocxname>", "Ch-1.intern<.ocxname> I2 0", "Ch-1.intern<.ocxname>",
     "which does not hold every String", "Type mismatch"},
    {"HelpAlarmAByte", "Ch-1.intern<.hilfe_fehler>", "Ch-1.intern<.hilfe_fehler> UI1 0",
     "Ch-1.intern<.hilfe_fehler>", "does not hold every Integer", ""},
    {"CurrentMachineABoolean", "Ch-1.intern<.aktuelle_maschine>", "Ch-1.intern<.aktuelle_maschine> BOOL TRUE",
     "Ch-1.intern<.aktuelle_maschine>", "BOOL, which does not hold every Integer", ""},
    {"MissingDesignation", "parameter<.maschinenbez_3>", "", "parameter<.maschinenbez_3>", "not defined",
     "Unknown process variable"},
    {"MissingLineBits", "Ch-1.int_linie<.li_a_bits>", "", "Ch-1.int_linie<.li_a_bits>", "not defined",
     "Unknown process variable 'Ch-1.int_linie<.li_a_bits>'"},
    {"MissingPictureNameVariable", "Ch-1.intern<.bildname>", "", "Ch-1.intern<.bildname>", "not defined", ""},
    {"SevenMachines", "parameter<.maschinenanzahl>", "parameter<.maschinenanzahl> UI1 7",
     "parameter<.maschinenbez_6>", "not defined", "Unknown process variable 'parameter<.maschinenbez_6>'"},
};

// Joins the fixture with the table: each row runs as its own test on a fresh copy, so the
// breakages do not add up.
class ABrokenProject : public ProjectCheckTest, public ::testing::WithParamInterface<Breakage> {};

TEST_P(ABrokenProject, NeverPasses) {
    const Breakage& b = GetParam();
    define(b.variable, b.line);
    const ProjectCheck c = check();
    EXPECT_FALSE(c.clean());
    const Problem* p = find(c, b.where);
    ASSERT_NE(p, nullptr) << checkReport(c);
    EXPECT_NE(p->what.find(b.what), std::string::npos) << p->what;
    // Rows with an empty report are found from the files alone, so for them the page's own words
    // are not compared.
    if (*b.report) {
        ASSERT_FALSE(p->reports.empty()) << checkReport(c);
        EXPECT_NE(p->reports.front().find(b.report), std::string::npos) << p->reports.front();
        // Such a fault must show at all resolutions of the machines it touches, not just in the
        // first run.
        EXPECT_TRUE(describeRuns(p->runs, c.runs).ends_with(" at every resolution"))
            << describeRuns(p->runs, c.runs);
    }
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores, the characters gtest accepts.
INSTANTIATE_TEST_SUITE_P(Cases, ABrokenProject, ::testing::ValuesIn(Breakages),
                         [](const ::testing::TestParamInfo<Breakage>& info) { return info.param.name; });

TEST_F(ProjectCheckTest, AnEmptyVariablesFileNamesEveryVariableThePageNeeds) {
    folder.write("process-variables.txt", "");
    const ProjectCheck c = check();
    // One missing variable must not hide the next: the check has to go on and list all of these in
    // a single pass.
    for (const char* name :
         {"Ch-1.intern<.ocxname>", "parameter<.liniendisplay>", "Ch-1.intern<.aktuelle_maschine>",
          "parameter<.bde_manueller_stillstand>", "parameter<.maschinenanzahl>",
          "Ch-1.param_client<.hinter_detail>", "parameter<.aufloesung>", "Ch-1.param_client<.arabisch>",
          "Ch-1.intern<.hilfe_fehler>", "Ch-1.intern<.bildname>"}) {
        const Problem* p = find(c, name);
        ASSERT_NE(p, nullptr) << name << "\n" << checkReport(c);
        EXPECT_EQ(p->severity, Severity::Error);
        EXPECT_NE(p->what.find("not defined"), std::string::npos) << p->what;
    }
    // The write of the page's own name is the first thing start-up does, and it is reported.
    ASSERT_FALSE(find(c, "Ch-1.intern<.ocxname>")->reports.empty());
    // The two numbers are the same code: 0x80070057 read as a signed 32-bit integer is
    // -2147024809.
    EXPECT_EQ(
        find(c, "Ch-1.intern<.ocxname>")->reports.front(),
        "error report from UserControl_Initialize (start-up): -2147024809 (0x80070057) \"Unknown process "
        "variable 'Ch-1.intern<.ocxname>'\"");
}

TEST_F(ProjectCheckTest, AMessageBoxGoesWithTheMissingBitmap) {
    folder.remove("Orm_Cabinet/Orm_Cabinet.bmp");
    const ProjectCheck c = check();
    ASSERT_EQ(problems(c).size(), 1u) << checkReport(c);
    const Problem& p = c.problems.front();
    EXPECT_EQ(p.where, "Orm_Cabinet\\Orm_Cabinet.bmp");
    // The box appears in all runs but is kept once; p.runs, compared below, is what says that
    // every run showed it.
    ASSERT_EQ(p.reports.size(), 1u);
    EXPECT_EQ(p.reports[0], "message box from LadeBild (show): \"Picture '" +
                                (folder.path() / "Orm_Cabinet" / "Orm_Cabinet.bmp").string() +
                                "' can not be loaded !\"");
    EXPECT_EQ(p.runs, c.runs);
}

TEST_F(ProjectCheckTest, AMissingIniIsOneProblem) {
    folder.remove("Orm_Cabinet/Orm_Cabinet.ini");
    const auto found = problems(check());
    // Without the file no section can be found either, yet those follow-on faults must not be
    // listed one by one.
    ASSERT_EQ(found.size(), 1u) << testing::PrintToString(found);
    EXPECT_NE(found[0].find("missing or unreadable"), std::string::npos);
}

TEST_F(ProjectCheckTest, KeysThePageNeverReadsAreWarningsThatLeaveTheProjectClean) {
    std::string ini = readFile(folder.path() / "Orm_Cabinet" / "Orm_Cabinet.ini");
    // Stray=1 goes in front of the first section and moves every later line down by one. The
    // appended text repeats two sections, adds two that the page does not read, and ends with a
    // header that lacks its bracket.
    ini = "Stray=1\n" + ini +
          "\n[Machine1]\nF4=FALSE\n[Machin2]\nF4=TRUE\n[Machine6]\nF4=TRUE\n[Footer]\n[Broken\nF4=x\n";
    ini.replace(ini.find("[Machine2]"), 10, "[Machine2]\nKey4=TRUE\nF4=FALSE\nF3=TRUE\nnothing here");
    folder.write("Orm_Cabinet/Orm_Cabinet.ini", ini);
    const ProjectCheck c = check({.runPage = false});
    // clean() looks at errors; warnings alone do not make a project fail.
    EXPECT_TRUE(c.clean()) << checkReport(c);
    std::vector<std::string> found;
    // The place ends in a colon and the line number, so cutting after the first colon leaves texts
    // such as "18: the page never reads ...".
    for (const auto& p : problems(c, Severity::Warning))
        found.push_back(p.substr(p.find(':') + 1));  // without the file name
    const std::vector<std::string> expected = {
        "1: Stray stands before any section: the page never reads it",
        "18: the page never reads Key4 in [Machine2]: it reads F1, F2 and F4 to F10",
        "20: the page never reads F3 in [Machine2]: key 3 takes its picture from Standard\\",
        "21: no '=': not a key, the page never reads it",
        "24: F4 in [Machine2] is given before: the page reads the first one",
    };
    for (const auto& e : expected)
        EXPECT_NE(std::find(found.begin(), found.end(), e), found.end()) << e << "\n" << checkReport(c);
    for (const char* part :
         {"[Machine1] is given before", "never reads section [Machin2]",
          "never reads section [Machine6] (the line has 5 machines)", "[Footer] is given before",
          "a section header without ']': it starts no section, so no key below it is read"})
        EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                                [&](const std::string& f) { return f.find(part) != std::string::npos; }))
            << part << "\n"
            << checkReport(c);
    // Five full texts and five parts make ten. F4=x under the broken header would be the eleventh
    // if it had a warning of its own.
    EXPECT_EQ(found.size(), 10u) << "the key under the broken header has its header's warning only\n"
                                 << checkReport(c);
}

TEST_F(ProjectCheckTest, TextTablesAreCheckedLineByLine) {
    folder.write("texts/en.txt",
                 "F1 = Help\nF2 = Screen\nno equals sign\nF1 = Again\nF12 = Twelve\n1104 = \xFF\n");
    folder.write("texts/fr.txt", "F1 = Aide\n");
    const ProjectCheck c = check({.runPage = false});
    const auto errors = problems(c);
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        "texts/en.txt:3: not a 'key = text' line: the table skips it"),
              errors.end())
        << checkReport(c);
    EXPECT_NE(std::find(errors.begin(), errors.end(), "texts/en.txt:6: not UTF-8"), errors.end())
        << checkReport(c);
    const auto warnings = problems(c, Severity::Warning);
    // With texts the later entry wins, whereas in the INI the first one does; the two warnings say
    // so in their own words.
    for (const char* w : {"texts/en.txt:4: 'F1' is given before, at line 1: this later text is the one shown",
                          "texts/en.txt:5: 'F12' is no text number (up to 32767), F1 to F11 or @text key: "
                          "nothing asks for it",
                          "texts/fr.txt: the simulator offers the languages en, de and ar only"})
        EXPECT_NE(std::find(warnings.begin(), warnings.end(), w), warnings.end()) << w << "\n"
                                                                                  << checkReport(c);
    // A place without a line number stands for the file as a whole, here for the keys it lacks.
    const Problem* missing = find(c, "texts/en.txt");
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->what.starts_with("no text for F3, F11, @Orm_Cabinet.0, 1105, 1106, 1110, 1204"))
        << missing->what;
}

TEST_F(ProjectCheckTest, AMalformedVariablesFileIsAProblemWithItsLineAndThePageDoesNotRun) {
    folder.write("process-variables.txt", "# header\nparameter<.aufloesung> I2 high\n");
    const ProjectCheck c = check();
    EXPECT_FALSE(c.pageRan);
    const auto found = problems(c);
    ASSERT_FALSE(found.empty());
    EXPECT_TRUE(found[0].starts_with("process-variables.txt:2: parameter<.aufloesung>: ")) << found[0];
}

TEST_F(ProjectCheckTest, AVariablesFileThatIsNoFileIsAProblem) {
    folder.remove("process-variables.txt");
    // Something with that name does exist, so a check for existence alone would let the folder
    // through as a variables file.
    fs::create_directory(folder.path() / "process-variables.txt");
    const ProjectCheck c = check();
    EXPECT_FALSE(c.pageRan);
    const auto found = problems(c);
    ASSERT_FALSE(found.empty());
    EXPECT_TRUE(found[0].starts_with("process-variables.txt: not a readable file of at most 4 MiB"))
        << found[0];
}

TEST_F(ProjectCheckTest, AStationCodePageThatIsNoneIsAProblemWithItsLine) {
    folder.write("station.ini", "; the station\n[Station]\nCodePage=1253x\n");
    const auto found = problems(check({.runPage = false}));
    ASSERT_EQ(found.size(), 1u) << testing::PrintToString(found);
    EXPECT_TRUE(found[0].starts_with("station.ini:3: CodePage '1253x' is no ANSI code page")) << found[0];
}

// An INI saved on a German station names its pictures in Windows-1252.
TEST_F(ProjectCheckTest, TheStationsCodePageNamesThePictures) {
    std::string ini = readFile(folder.path() / "Orm_Cabinet" / "Orm_Cabinet.ini");
    const std::string original = "F4=Standard\\F_Machine_1280.gif";
    // The byte FC is ü in Windows-1252, while the copied picture below has its name in UTF-8. The
    // check finds the file only if it converts the entry first.
    ini.replace(ini.find(original), original.size(), "F4=Standard\\Gr\xFCn.gif");
    folder.write("Orm_Cabinet/Orm_Cabinet.ini", ini);
    fs::copy_file(folder.path() / "Standard" / "F_Machine_1280.gif", folder.path() / "Standard" / "Grün.gif");
    const ProjectCheck german = check({.runPage = false});
    EXPECT_TRUE(german.problems.empty()) << checkReport(german);
    EXPECT_EQ(german.plans[0].keys[3].picture, "Standard\\Grün.gif");

    // 65001 is UTF-8, in which a lone FC is invalid. It becomes U+FFFD, and the picture of that
    // name is then reported.
    folder.write("station.ini", "[Station]\nCodePage=65001\n");
    const ProjectCheck utf8 = check({.runPage = false});
    EXPECT_EQ(utf8.codePage, 65001u);
    EXPECT_NE(find(utf8, "Standard\\Gr\uFFFDn.gif"), nullptr) << checkReport(utf8);
}

TEST_F(ProjectCheckTest, TheStationReadsIniFilesInTheProjectsCodePage) {
    ProjectError error;
    folder.write("station.ini", "[Station]\nCodePage=1251\n");
    const auto project = loadProject(folder.path(), error);
    ASSERT_TRUE(project) << error.message;
    EXPECT_EQ(project->codePageName, "WINDOWS-1251");
    {
        Station station;
        station.load(*project);
        // The code page is asked of the os functions, not of the station, so this shows that load
        // passes the project's setting on to the INI reader.
        EXPECT_EQ(os::ansiCodePage(), "WINDOWS-1251");
    }
    folder.remove("station.ini");
    const auto standard = loadProject(folder.path(), error);
    ASSERT_TRUE(standard);
    // Without a station.ini the code page falls back to 1252.
    EXPECT_EQ(standard->codePage, 1252u);
    // The setting does not belong to the fixture, so the test itself sets UTF-8 at its end for the
    // tests that follow.
    os::setAnsiCodePage("UTF-8");
}

TEST_F(ProjectCheckTest, JsonCarriesTheSameProblems) {
    folder.remove("Standard/F_Exit_800.gif");
    define("Ch-1.intern<.hilfe_fehler>", "");
    const ProjectCheck c = check();
    const auto json = checkJson(c);
    EXPECT_EQ(json["clean"], false);
    EXPECT_EQ(json["errors"], c.errors());
    EXPECT_EQ(json["plans"].size(), 15u);
    // Plan 0 is machine 1 at 800, the first in the order of machine and then resolution.
    EXPECT_EQ(json["plans"][0]["alarmStrip"]["inside"], true);
    EXPECT_EQ(json["plans"][0]["alarmStrip"]["pageWidth"], 800);
    ASSERT_EQ(json["problems"].size(), c.problems.size());
    // The undefined variable is listed first, so the missing picture is at index 1.
    const auto& exit = json["problems"][1];
    EXPECT_EQ(exit["severity"], "error");
    EXPECT_EQ(exit["where"], "Standard\\F_Exit_800.gif");
    // One run for each of the five machines, all at 800; affects says the same in words.
    EXPECT_EQ(exit["runs"].size(), 5u);
    EXPECT_EQ(exit["runs"][0]["resolution"], 800);
    EXPECT_EQ(exit["affects"], "on every machine at 800");
}

struct RunsCase {
    // Each run is a machine and a resolution.
    std::vector<host::Run> runs;
    std::string expected;
};

TEST(DescribeRuns, SaysWhereAProblemShowsInFewWords) {
    // The full list is needed to say "every": {1, 800}, {2, 800}, {3, 800} covers all machines at
    // 800 here, but would not if there were a fourth.
    const std::vector<host::Run> all = {{1, 800},  {1, 1024}, {1, 1280}, {2, 800}, {2, 1024},
                                        {2, 1280}, {3, 800},  {3, 1024}, {3, 1280}};
    // Machines with the same resolutions share one phrase, as 1 and 3 at 1024 do. Where the
    // resolutions differ, each group gets its own part, separated by a semicolon.
    const RunsCase cases[] = {
        {{}, ""},
        {all, "on every machine at every resolution"},
        {{{1, 800}, {2, 800}, {3, 800}}, "on every machine at 800"},
        {{{2, 800}, {2, 1024}, {2, 1280}}, "on machine 2 at every resolution"},
        {{{1, 1024}, {3, 1024}}, "on machines 1 and 3 at 1024"},
        {{{1, 800}, {1, 1024}}, "on machine 1 at 800 and 1024"},
        {{{1, 800}, {2, 800}, {2, 1024}, {2, 1280}}, "on machine 1 at 800; machine 2 at every resolution"},
    };
    for (const auto& c : cases) EXPECT_EQ(describeRuns(c.runs, all), c.expected);
    // Machine 0 stands for the current machine and is not shown as a number.
    EXPECT_EQ(describeRuns({{0, 800}, {0, 1024}, {0, 1280}}, {{0, 800}, {0, 1024}, {0, 1280}}),
              "on the current machine at every resolution");
}

class CheckCommand : public ::testing::Test {
  protected:
    int run(const fs::path& project, bool json = false) {
        // Both streams are emptied first, so the checks after a run see that run's words and none
        // from the one before.
        out.str({});
        err.str({});
        return runCheck(CheckCommandOptions{project, "Orm_Cabinet", json}, out, err);
    }
    test::ProjectFolder folder;
    std::ostringstream out, err;
};

TEST_F(CheckCommand, ExitCodesAsDocumented) {
    EXPECT_EQ(run(DemoLine), 0) << out.str();
    EXPECT_NE(out.str().find("No problems: the project is clean."), std::string::npos);
    EXPECT_EQ(run(DemoLine, true), 0);
    EXPECT_EQ(nlohmann::json::parse(out.str())["clean"], true);

    fs::copy(DemoLine, folder.path() / "broken", fs::copy_options::recursive);
    // The picture is used on several machines, but its loss must still be counted as 1 problem.
    fs::remove(folder.path() / "broken" / "Standard" / "F_Exit_1024.gif");
    EXPECT_EQ(run(folder.path() / "broken"), 1);
    EXPECT_NE(out.str().find("1 problem:"), std::string::npos) << out.str();
}

TEST_F(CheckCommand, AFolderThatCannotBeCheckedGivesTwoAndTheReason) {
    folder.write("file.txt", "x");
    // The two links point at each other, so resolving either of them never reaches a folder.
    fs::create_symlink(folder.path() / "loop-a", folder.path() / "loop-b");
    fs::create_symlink(folder.path() / "loop-b", folder.path() / "loop-a");
    const std::pair<fs::path, std::string> cases[] = {
        {folder.path() / "absent", "no such project folder"},
        {folder.path() / "file.txt", "not a folder"},
        {folder.path() / "file.txt" / "below", "no such project folder"},
        {folder.path() / "loop-a", "a loop of symbolic links"},
    };
    for (const auto& [path, reason] : cases) {
        EXPECT_EQ(run(path), 2) << path;
        // The reason goes to err alone. out stays empty, so a caller that reads the report from
        // there gets no stray text.
        EXPECT_EQ(err.str(), "cabinet: " + path.string() + ": " + reason + "\n");
        EXPECT_EQ(out.str(), "");
    }
}

TEST_F(CheckCommand, AnUnreadableFolderGivesTwo) {
    const fs::path locked = folder.path() / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::none);
    // Permissions do not stop root, so the check runs in a child that has given up root.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is given up first, because after setuid the process may no longer change it.
        // Exit code 3 keeps a failure to do so apart from a wrong result of the check.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        std::ostringstream o, e;
        // The child ends with _exit, which skips destructors and the rest of the test run;
        // otherwise it could clear away the folder the parent still uses.
        const int code = runCheck(CheckCommandOptions{locked, "Orm_Cabinet", false}, o, e);
        ::_exit(code == 2 && e.str().find("cannot be read") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Access is given back before the result is judged, so a failed check below does not leave a
    // locked folder behind.
    fs::permissions(locked, fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not refused with the reason, 3: could not give up root";
}

// The README builds a minimal project from nothing; it must stay clean.
TEST(ReadmeProject, TheMinimalProjectIsClean) {
    const std::string readme = readFile(fs::path(CABINET_SOURCE_DIR) / "README.md");
    const std::string begin = "<!-- minimal project -->", end = "<!-- end of the minimal project -->";
    // The two markers are comments in the README and must stay around the commands; without them
    // the test fails here.
    const auto from = readme.find(begin), to = readme.find(end);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    std::istringstream block(readme.substr(from + begin.size(), to - from - begin.size()));
    // Lines indented by four spaces are the commands, as in a Markdown code block; the prose
    // between them is skipped.
    std::string script, line;
    while (std::getline(block, line))
        if (line.starts_with("    ")) script += line.substr(4) + "\n";
    // An empty script would end with code 0 in bash, so this makes sure that commands were really
    // found.
    ASSERT_NE(script.find("process-variables.txt"), std::string::npos);
    test::ProjectFolder folder;
    const fs::path line_ = folder.path() / "my-line";
    std::ofstream(folder.path() / "make.sh") << script;
    // -e stops at the first command that fails and -u at a variable that is not set, so a broken
    // step cannot go unnoticed. LINE tells the script where to build, and it starts in the source
    // folder, against which its relative paths are resolved.
    const std::string command = "cd '" + std::string(CABINET_SOURCE_DIR) + "' && LINE='" + line_.string() +
                                "' bash -eu '" + (folder.path() / "make.sh").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << script;
    const ProjectCheck c = checkProject(line_, "Orm_Cabinet");
    EXPECT_TRUE(c.problems.empty()) << checkReport(c);
    EXPECT_TRUE(c.pageRan);
    EXPECT_EQ(c.machines, 2);
}

}  // namespace
}  // namespace cab::host
