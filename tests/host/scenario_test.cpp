#include "host/scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>
#include "host/scenario_runner.h"
#include "tests/support/project_folder.h"

namespace cab::host {
namespace {

std::string refusal(const std::string& text) {
    ScenarioError error;
    const auto s = parseScenario(text, "line.json", error);
    EXPECT_FALSE(s) << text;
    return error.message;
}

TEST(Scenario, MalformedScenariosAreRefusedNamingTheFileTheStepAndTheField) {
    struct Row {
        const char* text;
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
    for (std::string_view call : pageCalls()) {
        ScenarioError error;
        const std::string text =
            R"({"steps": [{"do": "fail", "call": ")" + std::string(call) + R"(", "number": 5}]})";
        EXPECT_TRUE(parseScenario(text, "line.json", error)) << call << ": " << error.message;
    }
    EXPECT_NE(std::find(pageCalls().begin(), pageCalls().end(), "MessageBox.Show"), pageCalls().end());
}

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

class ScenarioRun : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("CABINET_LOG_DIR", logs.path().c_str(), 1);  // never the user's own log
    }

    test::ProjectFolder logs;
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
        R"({"call":"VariableAccess.GetValue","kind":"method","args":[{"type":"VT_BSTR","value":"\"parameter<.liniendisplay>\""}])"));
    EXPECT_TRUE(printed(
        R"("call":"Fußzeile.TasteFarbe","kind":"put","args":[{"type":"VT_UI1","value":"10"},{"type":"VT_I4","value":"255"}],"failure":-2147467259)"));
    EXPECT_TRUE(printed(
        R"({"report":{"number":-2147467259.0,"description":"Unspecified error","source":"TasteFarbe","procedure":"Timer_Timer","first":)"));
    EXPECT_TRUE(printed(R"({"call":"ErrorLog.CloseMe")")) << "the report opened the log, shutdown closes it";
}

// The table of calls a fail step may name holds every call the page makes: a run through every handler,
// its failure paths and its boxes makes no call outside it.
TEST_F(ScenarioRun, ThePageMakesNoCallOutsideTheCallsAFailStepMayName) {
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
        if (j.contains("call") && j["kind"] != "event") made.insert(j["call"].get<std::string>());
    }
    for (const std::string& call : made)
        EXPECT_NE(std::find(pageCalls().begin(), pageCalls().end(), call), pageCalls().end()) << call;
    EXPECT_GE(made.size(), pageCalls().size() - 2) << "the run reaches every call but the handles' reads";
}

TEST_F(ScenarioRun, ASetThatDoesNotFitItsVariableIsRefusedBeforeAnythingRuns) {
    EXPECT_EQ(run(R"({"project": "../../examples/demo-line",
        "steps": [{"do": "create"}, {"do": "set", "variable": "parameter<.aufloesung>", "value": "wide"}]})"),
              2);
    EXPECT_EQ(out.str(), "") << "nothing ran";
    EXPECT_NE(err.str().find("step 2 (set): the value \"wide\" does not fit the type VT_I2"),
              std::string::npos)
        << err.str();
}

TEST_F(ScenarioRun, AMissingProjectIsRefused) {
    EXPECT_EQ(run(R"({"project": "no-such-folder", "steps": []})"), 2);
    EXPECT_NE(err.str().find("no such project folder"), std::string::npos);
}

TEST_F(ScenarioRun, APressedKeyThatIsOffDoesNothing) {
    ASSERT_EQ(run(R"({"project": "../../examples/demo-line",
        "steps": [{"do": "create"}, {"do": "press", "key": 1}, {"do": "event", "source": "Fußzeile", "event": "TasteClick", "key": 1}]})"),
              0);
    const auto all = lines();
    EXPECT_TRUE(printed(R"({"note":"key 1 is switched off: nothing happens"})"));
    EXPECT_TRUE(printed(
        R"({"call":"RuntimeService.OpenScreen","kind":"method","args":[{"type":"VT_I2","value":"1101"}]})"))
        << "the raised event reaches the page even so";
}

}  // namespace
}  // namespace cab::host
