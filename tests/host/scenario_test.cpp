/*
 * Tests the reading and the running of scenarios, which are JSON lists of steps that drive the
 * page. The first tests give text to parseScenario and compare the message of a refusal; the later
 * ones pass the parsed scenario to runScenario and look at its exit code and its trace, one JSON
 * object to a line. Reading refuses what the text alone shows to be wrong, while running refuses
 * what shows only against the project, such as a variable's type or a link. The run returns 0 when
 * it finishes, 2 when it is refused before the first step and 130 when Ctrl-C stops it.
 */
#include "host/scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>
#include "host/scenario_runner.h"
#include "host/trace.h"
#include "tests/support/project_folder.h"

namespace cab::host {
namespace {

// Gives back the message of a text that must not parse. The check is an EXPECT because ASSERT
// works only in functions that return void, so after an unexpected success the caller still gets
// whatever message there is, and its own comparison runs too.
std::string refusal(const std::string& text) {
    ScenarioError error;
    const auto s = parseScenario(text, "line.json", error);
    EXPECT_FALSE(s) << text;
    return error.message;
}

// Steps are counted from 1 in the messages. The reader also follows from step to step which pages
// exist, without running anything: creating page 2 does not make a later show without a page
// number valid, and creating page 2 twice needs a terminate in between.
TEST(Scenario, MalformedScenariosAreRefusedNamingTheFileTheStepAndTheField) {
    struct Row {
        const char* text;
        // The start of the expected message. Some rows stop before the end, where the JSON
        // parser's own reason or the list of calls would follow.
        const char* message;
    } rows[] = {
        {"{", "line.json: line 1, column 2: not valid JSON: "},
        {"[]", "line.json: must be an object"},
        {R"({"steps": 3})", "line.json: field 'steps' must be a list"},
        {R"({"step": []})", "line.json: unknown field 'step'"},
        {R"({"steps": [{"do": "create"}, {"do": "tick", "count": -1}]})",
         "line.json: step 2 (tick): field 'count' must be a whole number from 0 to 100000"},
        {R"({"steps": [{"do": "create"}, {"do": "press", "key": 12}]})",
         "line.json: step 2 (press): field 'key' must be a whole number from 1 to 11"},
        {R"({"steps": [{"do": "create"}, {"do": "press", "key": 3, "kee": 4}]})",
         "line.json: step 2 (press): unknown field 'kee'"},
        {R"({"steps": [{"do": "jump"}]})", "line.json: step 1 (jump): unknown step"},
        {R"({"steps": [{"do": "show"}]})", "line.json: step 1 (show): there is no page; create it first"},
        {R"({"steps": [{"do": "create"}, {"do": "create"}]})",
         "line.json: step 2 (create): the page exists already"},
        {R"({"steps": [{"do": "alarm", "group": 70000, "kind": 0}]})",
         "line.json: step 1 (alarm): field 'group' must be a whole number from -32768 to 32767"},
        {R"({"steps": [{"do": "fail", "call": "TasteFarbe", "number": 5}]})",
         "line.json: step 1 (fail): field 'call' must read Component.Member"},
        {R"({"steps": [{"do": "create"}, {"do": "event", "source": "Header", "event": "Boom"}]})",
         "line.json: step 2 (event): no event 'Boom' of 'Header'"},
        {R"({"variables": {"parameter<.aufloesung>": {"type": "I2", "value": 99999}}, "steps": []})",
         "line.json: variable 'parameter<.aufloesung>': the value does not fit the type I2"},
        {R"({"steps": [{"do": "set", "variable": "x"}]})",
         "line.json: step 1 (set): field 'value' is missing"},
        {R"({"steps": [{"do": "create", "page": 3}]})",
         "line.json: step 1 (create): field 'page' must be a whole number from 1 to 2"},
        {R"({"steps": [{"do": "create", "page": 2}, {"do": "show"}]})",
         "line.json: step 2 (show): there is no page; create it first"},
        {R"({"steps": [{"do": "create"}, {"do": "create", "page": 2}, {"do": "create", "page": 2}]})",
         "line.json: step 3 (create): field 'page': page 2 exists already; terminate it first"},
        {R"({"steps": [{"do": "create"}, {"do": "terminate", "page": 2}]})",
         "line.json: step 2 (terminate): field 'page': there is no page 2; create it first"},
        {R"({"steps": [{"do": "tick", "page": 1}]})", "line.json: step 1 (tick): unknown field 'page'"},
        {R"({"steps": [{"do": "write", "file": "../other/x.ini", "text": ""}]})",
         "line.json: step 1 (write): field 'file' must not leave the project folder"},
        {R"({"steps": [{"do": "write", "file": "Orm_Cabinet\\..\\..\\x.ini", "text": ""}]})",
         "line.json: step 1 (write): field 'file' must not leave the project folder"},
        {R"({"steps": [{"do": "write", "file": "/etc/x.ini", "text": ""}]})",
         "line.json: step 1 (write): field 'file' must be relative to the project folder"},
        {R"({"steps": [{"do": "write", "file": "C:x.ini", "text": ""}]})",
         "line.json: step 1 (write): field 'file' must be relative to the project folder"},
        {R"({"steps": [{"do": "write", "file": "./", "text": ""}]})",
         "line.json: step 1 (write): field 'file' must name a file of the project folder"},
        {R"({"steps": [{"do": "write", "file": "a.ini"}]})",
         "line.json: step 1 (write): give either field 'text' or field 'from'"},
        {R"({"steps": [{"do": "write", "file": "a.ini", "text": "", "from": "b.ini"}]})",
         "line.json: step 1 (write): give either field 'text' or field 'from'"},
        {R"({"steps": [{"do": "write", "file": "a.ini", "from": "../b.ini"}]})",
         "line.json: step 1 (write): field 'from' must not leave the project folder"},
        // A number beyond the signed range is no -1 in disguise.
        {R"({"steps": [{"do": "fail", "call": "A.B", "number": 5, "times": 18446744073709551615}]})",
         "line.json: step 1 (fail): field 'times' must be a whole number from -1 to 1000000"},
        {R"({"steps": [{"do": "fail", "call": "Fusszeile.TasteFarbe", "number": 5}]})",
         "line.json: step 1 (fail): the page never calls 'Fusszeile.TasteFarbe'; the calls it makes are "
         "ClassRegistry.CreateInstance, ErrorLog.CloseMe, "},
        {R"({"steps": [{"do": "fail", "call": "Fußzeile.TasteClick", "number": 5}]})",
         "line.json: step 1 (fail): the page never calls 'Fußzeile.TasteClick'"},
        // Numbers beyond 64 bits signed are refused, never wrapped to -1.
        {R"({"steps": [{"do": "fail", "call": "Timer.Enabled", "number": 18446744073709551615}]})",
         "line.json: step 1 (fail): field 'number' must be a whole number from -2147483648 to 2147483647"},
        {R"({"steps": [{"do": "create"}, {"do": "press", "key": 18446744073709551615}]})",
         "line.json: step 2 (press): field 'key' must be a whole number from 1 to 11"},
        {R"({"steps": [{"do": "alarm", "group": 0, "kind": 0, "first": 9223372036854775808}]})",
         "line.json: step 1 (alarm): field 'first' must be a whole number from -2147483648 to 2147483647"},
        {R"({"variables": {"x": {"type": "I4", "value": 18446744073709551615}}, "steps": []})",
         "line.json: variable 'x': the value does not fit the type I4"},
        {R"({"variables": {"x": {"type": "R4", "value": 1e300}}, "steps": []})",
         "line.json: variable 'x': the value does not fit the type R4"},
        // A number beyond any double is refused, not thrown at the reader's caller.
        {R"({"variables": {"x": 1e315}, "steps": []})",
         "line.json: not valid JSON: number overflow parsing '1e315'"},
    };
    for (const Row& row : rows) EXPECT_TRUE(refusal(row.text).starts_with(row.message)) << refusal(row.text);
}

TEST(Scenario, AWriteOfMoreThanOneMebibyteIsRefused) {
    // Too many characters, and few enough characters of two bytes each that make too many bytes.
    std::string twoByteCharacters;
    // With a limit of 1 MiB this makes 524289 characters. That is about half the limit when
    // counted in characters, but 1048578 bytes in UTF-8, two over it, so only a limit counted in
    // bytes refuses the text.
    for (std::size_t i = 0; i < MaxWriteBytes / 2 + 1; ++i) twoByteCharacters += "ÿ";
    for (const std::string& text : {std::string(MaxWriteBytes + 1, 'x'), twoByteCharacters}) {
        const std::string message =
            refusal(R"({"steps": [{"do": "write", "file": "a.ini", "text": ")" + text + R"("}]})");
        // The message is cut when printed, because the text under test is more than a mebibyte
        // long.
        EXPECT_TRUE(message.starts_with("line.json: step 1 (write): field 'text'")) << message.substr(0, 200);
    }
    EXPECT_TRUE(
        refusal(R"({"steps": [{"do": "write", "file": "a.ini", "text": ")" + twoByteCharacters + R"("}]})")
            .ends_with("is larger than 1 MiB"));
}

TEST(Scenario, AJsonSyntaxErrorNamesTheLineAndColumnWhereTheParserStopped) {
    struct Row {
        const char* text;
        const char* where;   // as an editor counts: lines and byte columns from 1
        const char* reason;  // the parser's own
    } rows[] = {
        {"", "line 1, column 1", "unexpected end of input"},
        {"{\n  \"steps\": [\n    {\"do\": \"create\"},\n    {\"do\" \"show\"}\n  ]\n}\n", "line 4, column 16",
         "unexpected string literal; expected ':'"},
        {"{\r\n \"steps\": [tru]}", "line 2, column 15", "invalid literal"},
        {"{\"steps\": [", "line 1, column 12", "unexpected end of input"},
        {"{\"steps\": [\"\xC3\"]}", "line 1, column 14", "ill-formed UTF-8 byte"},
    };
    for (const Row& row : rows) {
        const std::string message = refusal(row.text);
        EXPECT_TRUE(
            message.starts_with(std::string("line.json: ") + row.where + ": not valid JSON: syntax error"))
            << message;
        EXPECT_NE(message.find(row.reason), std::string::npos) << message;
    }
}

TEST(Scenario, AFailStepMayNameEveryCallThePageMakesTheMessageBoxToo) {
    // Takes the names from the table itself, so an entry that the reader would refuse fails here
    // by name, and a new entry is covered without a change to the test.
    for (std::string_view call : pageCalls()) {
        ScenarioError error;
        const std::string text =
            R"({"steps": [{"do": "fail", "call": ")" + std::string(call) + R"(", "number": 5}]})";
        EXPECT_TRUE(parseScenario(text, "line.json", error)) << call << ": " << error.message;
    }
    EXPECT_NE(std::find(pageCalls().begin(), pageCalls().end(), "MessageBox.Show"), pageCalls().end());
}

// Neither variable gives a type, so the type comes from the value; the same large number declared
// as I4 is refused. The first value is 2^64 - 1, which a double cannot hold exactly, but the
// literal in the check rounds to the same double and so compares equal. The second is -2^32, which
// is exact.
TEST(Scenario, AWholeNumberBeyond32BitsIsADoubleOfItsOwnValue) {
    ScenarioError error;
    const auto s =
        parseScenario(R"({"variables": {"big": 18446744073709551615, "low": -4294967296}, "steps": []})",
                      "line.json", error);
    ASSERT_TRUE(s) << error.message;
    ASSERT_EQ(s->variables.size(), 2u);
    EXPECT_EQ(s->variables[0].second.type(), vt::R8);
    EXPECT_EQ(s->variables[0].second.r8(), 18446744073709551615.0);
    EXPECT_EQ(s->variables[1].second.r8(), -4294967296.0);
}

// Runs scenarios and keeps the trace in out and the error text in err. Both streams go on
// collecting from one run to the next, so a test that runs several scenarios has to empty them in
// between.
class ScenarioRun : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("CABINET_LOG_DIR", logs.path().c_str(), 1);  // never the user's own log
    }

    // A member, so the folder exists before SetUp puts its path into the environment.
    test::ProjectFolder logs;
    // The file name given to the reader fixes where a relative project path starts: from
    // tests/host, "../../examples/demo-line" leads to examples/demo-line in the source tree.
    // Returns the runner's exit code, or -1 when the text does not parse, a value the runs here
    // never expect.
    int run(const std::string& text) {
        ScenarioError error;
        const auto s =
            parseScenario(text, std::string(CABINET_SOURCE_DIR) + "/tests/host/scenario.json", error);
        EXPECT_TRUE(s) << error.message;
        if (!s) return -1;
        return runScenario(*s, TraceFormat::Json, out, err);
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
    bool printed(const std::string& part) const { return out.str().find(part) != std::string::npos; }

    std::ostringstream out, err;
};

TEST_F(ScenarioRun, TracesEveryCallWithItsTypeFlagsAndEveryReport) {
    // The number -2147467259 is 0x80004005, whose standard text is "Unspecified error". With times
    // at 1 the failure is spent on one call of Fußzeile.TasteFarbe, and the report places that
    // call in Timer_Timer.
    ASSERT_EQ(run(R"({"project": "../../examples/demo-line",
        "steps": [{"do": "create"},
                  {"do": "fail", "call": "Fußzeile.TasteFarbe", "number": -2147467259, "times": 1},
                  {"do": "show"},
                  {"do": "alarm", "group": 0, "kind": 1, "first": 1},
                  {"do": "tick", "count": 1},
                  {"do": "terminate"}]})"),
              0)
        << err.str();
    EXPECT_TRUE(printed(R"({"step":1,"do":"create"})"));
    EXPECT_TRUE(printed(
        R"({"call":"VariableAccess.GetValue","kind":"method","args":[{"type":"VT_BSTR","value":"parameter<.liniendisplay>"}],"result":{"type":"VT_BOOL","value":true}})"));
    EXPECT_TRUE(printed(
        R"("call":"Fußzeile.TasteFarbe","kind":"put","args":[{"type":"VT_UI1","value":10},{"type":"VT_I4","value":255}],"failure":-2147467259)"));
    // The report prints the number as a double, hence the .0 that the failure in the call's own
    // line lacks. The expected text stops at the field whose value this test leaves open.
    EXPECT_TRUE(printed(
        R"({"report":{"number":-2147467259.0,"description":"Unspecified error","source":"TasteFarbe","procedure":"Timer_Timer","first":)"));
    EXPECT_TRUE(printed(R"({"call":"ErrorLog.CloseMe")")) << "the report opened the log, shutdown closes it";
}

// The table of calls a fail step may name holds every call the page makes: a run through every handler,
// its failure paths and its boxes makes no call outside it.
TEST_F(ScenarioRun, ThePageMakesNoCallOutsideTheCallsAFailStepMayName) {
    // Each fail step stands ahead of the steps whose calls it is meant to hit, since the failure
    // must be waiting when the call is made. A step added for a new handler belongs before
    // terminate.
    ASSERT_EQ(run(R"({"project": "../../examples/demo-line",
        "variables": {"parameter<.liniendisplay>": true, "parameter<.bde_manueller_stillstand>": true,
                      "parameter<.aufloesung>": 1024, "Ch-1.param_client<.arabisch>": true},
        "steps": [{"do": "create"},
                  {"do": "fail", "call": "RuntimeService.MapPath", "number": 53, "times": 1, "argument": "Orm_Cabinet\\Orm_Cabinet.bmp"},
                  {"do": "show"},
                  {"do": "alarm", "group": 1104, "kind": 0, "first": 1},
                  {"do": "alarm", "group": 0, "kind": 0, "first": 2},
                  {"do": "tick", "count": 2},
                  {"do": "event", "source": "Header", "event": "EreignisVorhanden"},
                  {"do": "event", "source": "Header", "event": "Highalarm", "alarm": 4711, "machine": 2},
                  {"do": "press", "key": 1}, {"do": "press", "key": 2}, {"do": "press", "key": 3},
                  {"do": "press", "key": 3}, {"do": "press", "key": 3},
                  {"do": "event", "source": "VWAlarmInfo", "event": "GetParentInfo"},
                  {"do": "event", "source": "VWAlarmInfo", "event": "GetAlarmSymbol", "symbol": "Symbols\\AlarmH.bmp"},
                  {"do": "event", "source": "VWAlarmInfo", "event": "GetAlarmSymbol", "symbol": "Symbols\\Gone.bmp"},
                  {"do": "event", "source": "VWAlarmInfo", "event": "EndOfTestMode"},
                  {"do": "event", "source": "Header", "event": "EreignisNichtVorhanden"},
                  {"do": "fail", "call": "Fußzeile.TasteFarbe", "number": 5, "times": 1},
                  {"do": "alarm", "group": 1104, "kind": 0, "first": 0},
                  {"do": "tick"},
                  {"do": "resize", "width": 100, "height": 100}, {"do": "paint"}, {"do": "terminate"}]})"),
              0)
        << err.str();
    std::set<std::string> made;
    for (const std::string& line : lines()) {
        const auto j = nlohmann::json::parse(line);
        // Lines of kind event also have a call field, but they show events raised at the page and
        // not calls made by it, so they are left out. The set counts a repeated call once.
        if (j.contains("call") && j["kind"] != "event") made.insert(j["call"].get<std::string>());
    }
    for (const std::string& call : made)
        EXPECT_NE(std::find(pageCalls().begin(), pageCalls().end(), call), pageCalls().end()) << call;
    // The loop above shows that each call made is in the table, so this size check means that at
    // most two entries of the table were not reached. A new entry that this run does not reach can
    // break the check.
    EXPECT_GE(made.size(), pageCalls().size() - 2) << "the run reaches every call but the handles' reads";
}

TEST_F(ScenarioRun, ASetThatDoesNotFitItsVariableIsRefusedBeforeAnythingRuns) {
    // The text is a valid scenario, so the reader accepts it. Only the project tells that the
    // variable is a VT_I2, so it is the runner that refuses the word, with code 2. It does so
    // before step 1, which is why even the create step leaves no trace.
    EXPECT_EQ(run(R"({"project": "../../examples/demo-line",
        "steps": [{"do": "create"}, {"do": "set", "variable": "parameter<.aufloesung>", "value": "wide"}]})"),
              2);
    EXPECT_EQ(out.str(), "") << "nothing ran";
    EXPECT_NE(err.str().find("step 2 (set): the value \"wide\" does not fit the type VT_I2"),
              std::string::npos)
        << err.str();
}

TEST_F(ScenarioRun, AMissingProjectIsRefused) {
    // With no steps in the list, the folder is the only thing left to refuse.
    EXPECT_EQ(run(R"({"project": "no-such-folder", "steps": []})"), 2);
    EXPECT_NE(err.str().find("no such project folder"), std::string::npos);
}

TEST_F(ScenarioRun, APressedKeyThatIsOffDoesNothing) {
    // The page is created but never shown, and key 1 is off. The press step respects that and
    // leaves just a note in the trace. The event step raises TasteClick without asking whether the
    // key is on, so the page answers it by opening screen 1101.
    ASSERT_EQ(run(R"({"project": "../../examples/demo-line",
        "steps": [{"do": "create"}, {"do": "press", "key": 1}, {"do": "event", "source": "Fußzeile", "event": "TasteClick", "key": 1}]})"),
              0);
    const auto all = lines();
    EXPECT_TRUE(printed(R"({"note":"key 1 is switched off: nothing happens"})"));
    EXPECT_TRUE(printed(
        R"({"call":"RuntimeService.OpenScreen","kind":"method","args":[{"type":"VT_I2","value":1101}]})"))
        << "the raised event reaches the page even so";
}

TEST_F(ScenarioRun, AWriteThatWouldLeaveTheProjectOrCannotBeDoneIsRefusedBeforeAnythingRuns) {
    namespace fs = std::filesystem;
    test::ProjectFolder project, outside;
    fs::copy_file(fs::path(CABINET_SOURCE_DIR) / "examples" / "demo-line" / "process-variables.txt",
                  project.path() / "process-variables.txt");
    project.write("Orm_Cabinet/Orm_Cabinet.ini", "[Machine1]\n");
    // One byte over the limit. The rows use this file both as the target of a write and as its
    // source, and both are refused, even though the text to be written over it is empty.
    project.write("big.bmp", std::string(MaxWriteBytes + 1, 'x'));
    fs::create_directory_symlink(outside.path(), project.path() / "out");
    // This link stays inside the project, so its refusal shows that a link is refused as a target
    // wherever it leads. The directory link above it is the one that leads out.
    fs::create_symlink(project.path() / "Orm_Cabinet" / "Orm_Cabinet.ini", project.path() / "link.ini");
    std::string many;
    // These 17 writes follow a create and a tick, so they are steps 3 to 19. The seventeenth is
    // the first beyond the limit of 16, which is why the message names step 19.
    for (int i = 0; i < 17; ++i)
        many += R"(, {"do": "write", "file": "f)" + std::to_string(i) + R"(.ini", "text": ""})";
    struct Row {
        // Put behind a create step, so the first step of a row is step 2 in the messages.
        std::string steps;
        const char* message;
    } rows[] = {
        {R"({"do": "write", "file": "out/x.ini", "text": ""})",
         "step 2 (write): field 'file' leaves the project folder"},
        {R"({"do": "write", "file": "nowhere/x.ini", "text": ""})",
         "step 2 (write): field 'file' is in no folder of the project"},
        {R"({"do": "write", "file": "Orm_Cabinet", "text": ""})", "step 2 (write): field 'file' is no file"},
        {R"({"do": "write", "file": "link.ini", "text": ""})",
         "step 2 (write): field 'file' is a symbolic link"},
        {R"({"do": "write", "file": "big.bmp", "text": ""})",
         "step 2 (write): field 'file' names a file that is unreadable or larger than 1 MiB"},
        {R"({"do": "write", "file": "a.bmp", "from": "gone.bmp"})",
         "step 2 (write): field 'from' is no readable file of at most 1 MiB"},
        {R"({"do": "write", "file": "a.bmp", "from": "big.bmp"})",
         "step 2 (write): field 'from' is no readable file of at most 1 MiB"},
        {R"({"do": "write", "file": "a.bmp", "from": "out/x.bmp"})",
         "step 2 (write): field 'from' leaves the project folder"},
        {R"({"do": "tick"})" + many, "step 19 (write): field 'file': a scenario writes at most 16 files"},
    };
    for (const Row& row : rows) {
        // Without this, a message left by an earlier row could satisfy the check of a later one.
        out.str("");
        err.str("");
        EXPECT_EQ(run(R"({"project": ")" + project.path().string() + R"(", "steps": [{"do": "create"}, )" +
                      row.steps + "]}"),
                  2)
            << row.message;
        EXPECT_EQ(out.str(), "") << "nothing ran";
        EXPECT_NE(err.str().find(row.message), std::string::npos) << err.str();
    }
    EXPECT_TRUE(fs::is_empty(outside.path()));
    // The first of the 17 writes is within the limit taken by itself. That its file is absent
    // shows that the whole list is checked before any write is done.
    EXPECT_FALSE(fs::exists(project.path() / "f0.ini"));
}

TEST_F(ScenarioRun, AWriteGoesThroughNoLinkThatStandsWhereItsNewBytesWouldGo) {
    namespace fs = std::filesystem;
    test::ProjectFolder project, outside;
    fs::copy_file(fs::path(CABINET_SOURCE_DIR) / "examples" / "demo-line" / "process-variables.txt",
                  project.path() / "process-variables.txt");
    project.write("a.ini", "[Machine1]\n");
    // The write puts its new bytes under this name beside a.ini first. The link's target does not
    // exist, so opening the link for writing would create stolen.ini in the other folder, and the
    // absence of that file is the proof that the link was not followed.
    fs::create_symlink(outside.path() / "stolen.ini", project.path() / "a.ini.cabinet-write");
    // The target a.ini is an ordinary file, so the run is not refused at the start. The write
    // fails when its step comes, which leaves a note in the trace, and the run still ends with 0.
    ASSERT_EQ(run(R"({"project": ")" + project.path().string() +
                  R"(", "steps": [{"do": "write", "file": "a.ini", "text": "[Machine2]\n"}]})"),
              0)
        << err.str();
    EXPECT_TRUE(printed(R"({"note":"'a.ini' was not written"})")) << out.str();
    EXPECT_FALSE(fs::exists(outside.path() / "stolen.ini"));
    std::ifstream in(project.path() / "a.ini");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[Machine1]\n");
}

// The trace as it is written, with Ctrl-C pressed as one step begins.
class StopInStep final : public TraceSink {
  public:
    StopInStep(std::size_t stopAt, std::ostream& out) : writer_(TraceFormat::Json, out), stopAt_(stopAt) {}
    void record(const TraceRecord& r) override { writer_.record(r); }
    void report(const errlog::Report& r) override { writer_.report(r); }
    void messageBox(std::string_view text) override { writer_.messageBox(text); }
    void note(std::string_view text) override { writer_.note(text); }
    void step(std::size_t number, std::string_view name, std::optional<int> page) override {
        writer_.step(number, name, page);
        // The step's line is written first, so the trace shows which step was cut short. raise
        // returns only after the signal handler has run, so the stop is already known when the
        // step's work begins. The run must have its own handler in place by now: under the default
        // handling SIGINT would end the test process.
        if (number == stopAt_) (void)std::raise(SIGINT);
    }

  private:
    TraceWriter writer_;
    // Counted as the trace counts steps, from 1.
    std::size_t stopAt_;
};

TEST_F(ScenarioRun, CtrlCEndsTheRunWithItsPagesAndPutsBackWhatItWrote) {
    namespace fs = std::filesystem;
    test::ProjectFolder project;
    fs::copy_file(fs::path(CABINET_SOURCE_DIR) / "examples" / "demo-line" / "process-variables.txt",
                  project.path() / "process-variables.txt");
    project.write("a.ini", "[Machine1]\n");
    ScenarioError error;
    const auto s = parseScenario(R"({"project": ")" + project.path().string() + R"(", "steps": [
        {"do": "create"}, {"do": "write", "file": "a.ini", "text": "[Machine2]\n"},
        {"do": "tick", "count": 100000}, {"do": "tick", "count": 100000}]})",
                                 "line.json", error);
    ASSERT_TRUE(s) << error.message;
    // Step 3 is the first of the two long tick steps, so the write of step 2 is already done and
    // there is something to put back. The sink writes to the fixture's out, which lets printed
    // search this trace as well.
    StopInStep trace(3, out);
    // 130 is 128 plus 2, the number of SIGINT, as shells report a program ended by Ctrl-C.
    EXPECT_EQ(runScenario(*s, trace, err), 130) << err.str();
    EXPECT_TRUE(
        printed(R"({"note":"stopped in step 3: the pages end and every file the run wrote is put back"})"))
        << out.str().substr(out.str().size() - 2000);
    EXPECT_FALSE(printed(R"({"step":4)")) << "the stop is seen within the step";
    const std::string printedLines = out.str();
    EXPECT_LT(std::count(printedLines.begin(), printedLines.end(), '\n'), 1000) << "not after all its ticks";
    // The file holds its old text again, although step 2 replaced it before the stop.
    std::ifstream in(project.path() / "a.ini");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[Machine1]\n");
    // The run's own handling ends with it: the test process takes Ctrl-C as it did before.
    EXPECT_EQ(std::signal(SIGINT, SIG_DFL), SIG_DFL);
}

}  // namespace
}  // namespace cab::host
