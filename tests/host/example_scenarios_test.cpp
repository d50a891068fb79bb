#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>

#include <nlohmann/json.hpp>

#include "host/scenario.h"
#include "host/scenario_runner.h"
#include "platform/os/folder_lock.h"
#include "platform/os/utf8_path.h"
#include "platform/runtime/runtime_service.h"
#include "platform/runtime/variable_access.h"
#include "tests/host/support/program.h"
#include "tests/support/project_folder.h"

namespace cab::host {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const fs::path& examples() {
    static const fs::path folder = fs::path(CABINET_SOURCE_DIR) / "examples" / "scenarios";
    return folder;
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The trace of one example as `cabinet run` prints it, in a process of its own (so the page library
// starts with its module state fresh), line by line, each line with the step it came in.
class Trace {
  public:
    explicit Trace(const std::string& example) {
        test::Program program;
        const auto result = program.run({"run", (examples() / example).string()});
        EXPECT_EQ(result.code, 0) << result.err;
        std::istringstream in(result.out);
        int step = 0;
        for (std::string line; std::getline(in, line);) {
            json j = json::parse(line);
            if (j.contains("step")) step = j["step"].get<int>();
            lines_.push_back({step, std::move(j)});
        }
    }

    // Every line of `kind` ("call", "callback", "profile", ...), in one step or all.
    [[nodiscard]] std::vector<json> all(const std::string& kind, int step = 0) const {
        std::vector<json> out;
        for (const auto& [at, j] : lines_)
            if (j.contains(kind) && (step == 0 || at == step)) out.push_back(j);
        return out;
    }
    // The calls of "Component.Member", in one step or all.
    [[nodiscard]] std::vector<json> calls(const std::string& call, int step = 0) const {
        std::vector<json> out;
        for (const json& j : all("call", step))
            if (j["call"] == call) out.push_back(j);
        return out;
    }
    [[nodiscard]] std::vector<json> callbacks(const std::string& event, int step = 0) const {
        std::vector<json> out;
        for (const json& j : all("callback", step))
            if (j["callback"] == event) out.push_back(j);
        return out;
    }
    // The lines of `kind` that follow the first line matching `where` in the same step.
    [[nodiscard]] std::vector<json> after(const std::function<bool(const json&)>& where,
                                          const std::string& kind) const {
        std::vector<json> out;
        int step = -1;
        for (const auto& [at, j] : lines_) {
            if (step < 0 && where(j)) {
                step = at;
                continue;
            }
            if (step >= 0 && at == step && j.contains(kind)) out.push_back(j);
        }
        return out;
    }

  private:
    std::vector<std::pair<int, json>> lines_;
};

// Holds the lock that runs writing into `folder` hold, while a test looks at the project as it is at
// rest: another test's run of the same example may be changing it meanwhile.
class ProjectAtRest {
  public:
    explicit ProjectAtRest(const fs::path& folder) : lock_(os::utf8FromPath(folder)) {
        EXPECT_TRUE(lock_.take(std::chrono::seconds(60))) << folder;
    }

  private:
    os::FolderLock lock_;
};

// The page's INI file of a project, read at rest.
std::string iniAtRest(const fs::path& project) {
    const ProjectAtRest rest(project);
    return fileText(project / "Orm_Cabinet" / "Orm_Cabinet.ini");
}

class ExampleScenarios : public ::testing::Test {
  protected:
    void SetUp() override { ::setenv("CABINET_LOG_DIR", logs.path().c_str(), 1); }
    test::ProjectFolder logs;
};

// The scenarios shipped as examples stay valid and run.
TEST_F(ExampleScenarios, EveryShippedScenarioRuns) {
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(examples())) {
        if (entry.path().extension() != ".json") continue;
        ++seen;
        ScenarioError error;
        const auto scenario = readScenario(entry.path(), error);
        ASSERT_TRUE(scenario) << error.message;
        std::ostringstream out, err;
        EXPECT_EQ(runScenario(*scenario, TraceFormat::Json, out, err), 0)
            << entry.path() << ": " << err.str();
        EXPECT_NE(out.str().find("\"call\":"), std::string::npos) << entry.path();
    }
    EXPECT_GE(seen, 11);
}

TEST_F(ExampleScenarios, GetParentInfoHandsOutThePagesOwnWindowAndTheNameStartUpPublished) {
    const Trace trace("callbacks.json");
    const auto published = trace.calls("VariableAccess.SetValue", 1);
    ASSERT_EQ(published.size(), 1u);
    ASSERT_EQ(published[0]["args"][0]["value"], "Ch-1.intern<.ocxname>");
    const json name = published[0]["args"][1]["value"];
    for (const int step : {2, 3}) {  // the strip asks when it starts, and again when asked to
        const auto reads = trace.calls("UserControl.hWnd", step);
        const auto answers = trace.callbacks("VWAlarmInfo.GetParentInfo", step);
        ASSERT_EQ(reads.size(), 1u) << step;
        ASSERT_EQ(answers.size(), 1u) << step;
        EXPECT_EQ(answers[0]["args"][0],
                  (json{{"type", "VT_I4|VT_BYREF"}, {"value", reads[0]["result"]["value"]}}));
        EXPECT_EQ(answers[0]["args"][1], (json{{"type", "VT_BSTR|VT_BYREF"}, {"value", name}}));
    }
}

TEST_F(ExampleScenarios, GetAlarmSymbolHandsBackThePictureItLoadedForTheWholeName) {
    const Trace trace("callbacks.json");
    for (const auto& [step, symbol, file] : {std::tuple{4, "Symbols\\AlarmH.bmp", "Symbols/AlarmH.bmp"},
                                             std::tuple{5, "Symbols\\InfoI.bmp", "Symbols/InfoI.bmp"}}) {
        const auto loads = trace.all("picture", step);
        ASSERT_EQ(loads.size(), 1u) << step;
        EXPECT_TRUE(loads[0]["picture"]["file"].get<std::string>().ends_with(file));
        EXPECT_EQ(loads[0]["picture"]["result"], 0);
        const auto answers = trace.callbacks("VWAlarmInfo.GetAlarmSymbol", step);
        ASSERT_EQ(answers.size(), 1u) << step;
        EXPECT_EQ(answers[0]["args"][0], (json{{"type", "VT_BSTR"}, {"value", symbol}}));
        EXPECT_EQ(answers[0]["args"][1], (json{{"type", "VT_DISPATCH|VT_BYREF"}, {"value", "Picture"}}));
    }
    // The header's alarm comes back as it was raised: the page reads its arguments and keeps them.
    const auto high = trace.callbacks("Header.Highalarm", 6);
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(high[0]["args"], (json::array({{{"type", "VT_I2|VT_BYREF"}, {"value", 4711}},
                                             {{"type", "VT_I2|VT_BYREF"}, {"value", 2}}})));
}

TEST_F(ExampleScenarios, AFailedWindowReadLeavesTheCallersHandleAndStillGivesTheName) {
    const Trace trace("own-handles.json");
    const json handle = trace.calls("UserControl.hWnd", 2).at(0)["result"]["value"];
    const auto failed = trace.calls("UserControl.hWnd", 5);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0]["failure"], 5);
    EXPECT_FALSE(failed[0].contains("result"));
    const auto answer = trace.callbacks("VWAlarmInfo.GetParentInfo", 5).at(0);
    EXPECT_EQ(answer["args"][0]["value"], handle) << "the strip's own value, as it passed it in";
    EXPECT_EQ(answer["args"][1]["value"], "Orm_Cabinet");
    EXPECT_EQ(trace.all("report", 5).at(0)["report"]["procedure"], "VWAlarmInfo_GetParentInfo");
}

TEST_F(ExampleScenarios, EveryPaintDrawsWithThePagesDeviceContextAndAFailedReadDrawsNothing) {
    const Trace trace("own-handles.json");
    const auto read = trace.calls("UserControl.hDC", 3);
    ASSERT_EQ(read.size(), 1u);
    const auto draws = trace.calls("VWAlarmInfo.Draw", 3);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]["args"], (json::array({{{"type", "VT_I4"}, {"value", read[0]["result"]["value"]}}})));
    EXPECT_NE(read[0]["result"]["value"], trace.calls("UserControl.hWnd", 2).at(0)["result"]["value"]);
    EXPECT_EQ(trace.calls("UserControl.hDC", 7).at(0)["failure"], 5);
    EXPECT_TRUE(trace.calls("VWAlarmInfo.Draw", 7).empty());
    EXPECT_EQ(trace.all("report", 7).at(0)["report"]["procedure"], "UserControl_Paint");
}

TEST_F(ExampleScenarios, ProfileReadsPassTheMappedFile255BlanksAndTheBufferSize) {
    const Trace trace("profile-reads.json");
    const std::string ini = trace.calls("RuntimeService.MapPath", 2).at(1)["result"]["value"];
    ASSERT_TRUE(ini.ends_with("Orm_Cabinet.ini")) << ini;
    const auto reads = trace.all("profile", 2);
    std::vector<std::string> keys;
    for (const json& r : reads) {
        const json& p = r["profile"];
        EXPECT_EQ(p["file"], ini);
        EXPECT_EQ(p["default"], std::string(255, ' '));
        EXPECT_EQ(p["size"], 255);
        EXPECT_EQ(p["count"], p["text"].get<std::string>().size());
        keys.push_back(p["section"].get<std::string>() + "." + p["key"].get<std::string>());
    }
    // Machine 1 offers keys 1, 2, 4, 5, 6 and 10; each one offered has its picture read, except key 6
    // while manual standstill is off. Key 3 is never read.
    const std::vector<std::string> expected = {"Machine1.F1",  "Footer.F1",   "Machine1.F2", "Footer.F2",
                                               "Machine1.F4",  "Footer.F4",   "Machine1.F5", "Footer.F5",
                                               "Machine1.F6",  "Machine1.F7", "Machine1.F8", "Machine1.F9",
                                               "Machine1.F10", "Footer.F10"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(reads[1]["profile"]["text"], "Standard\\F_Help_1280.gif");
    EXPECT_EQ(reads[9]["profile"]["text"], "FALSE");
}

TEST_F(ExampleScenarios, PictureLoadsGiveTheMappedFileTheResultTheSizeInHimetricAndTheType) {
    const Trace trace("picture-loads.json");
    const std::string bitmap = trace.calls("RuntimeService.MapPath", 2).at(0)["result"]["value"];
    // 1280 x 1024 pixels at 96 dots per inch; the symbols 24 and the keys 64 pixels square.
    struct Row {
        int step;
        std::string file;
        json picture;
    } rows[] = {
        {2, bitmap, {{"file", bitmap}, {"result", 0}, {"width", 33867}, {"height", 27093}, {"type", 1}}},
        {3, "WarningW.bmp", {{"result", 0}, {"width", 635}, {"height", 635}, {"type", 1}}},
        {4, "F_Help_1280.gif", {{"result", 0}, {"width", 1693}, {"height", 1693}, {"type", 1}}},
        {5, "Orm_Cabinet.ini", {{"result", 481}}},
    };
    for (const Row& row : rows) {
        const auto loads = trace.all("picture", row.step);
        ASSERT_EQ(loads.size(), 1u) << row.step;
        json picture = loads[0]["picture"];
        EXPECT_TRUE(picture["file"].get<std::string>().ends_with(row.file)) << picture;
        if (!row.picture.contains("file")) picture.erase("file");
        EXPECT_EQ(picture, row.picture) << row.step;
    }
    const auto box = trace.all("messageBox", 5);
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0]["messageBox"], "Picture '" +
                                        trace.all("picture", 5)[0]["picture"]["file"].get<std::string>() +
                                        "' can not be loaded !");
}

TEST_F(ExampleScenarios, AMessageBoxHasAnOkButtonAndTheDefaultTitleAndNeedsTheMappedPath) {
    const Trace trace("message-boxes.json");
    const std::string mapped = trace.calls("RuntimeService.MapPath", 3).at(1)["result"]["value"];
    const std::string text = "Picture '" + mapped + "' can not be loaded !";
    const auto shown = trace.calls("MessageBox.Show", 3);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]["args"], (json::array({{{"type", "VT_BSTR"}, {"value", text}},
                                              {{"type", "VT_I4"}, {"value", 0}},
                                              {{"type", "VT_EMPTY"}, {"value", nullptr}}})))
        << "OK only, and no title of its own";
    EXPECT_FALSE(shown[0].contains("failure"));
    EXPECT_EQ(trace.all("messageBox", 3), (std::vector<json>{{{"messageBox", text}}}));
    // When the second mapping fails as well, no box.
    EXPECT_EQ(trace.calls("RuntimeService.MapPath", 5).size(), 2u);
    EXPECT_TRUE(trace.calls("MessageBox.Show", 5).empty());
    EXPECT_EQ(trace.callbacks("VWAlarmInfo.GetAlarmSymbol", 5).at(0)["args"][1]["value"], nullptr);
    // A box that cannot be shown is skipped: nothing shows, nothing is reported.
    EXPECT_EQ(trace.calls("MessageBox.Show", 7).at(0)["failure"], 7);
    EXPECT_TRUE(trace.all("messageBox", 7).empty());
    for (const int step : {3, 5, 7})
        EXPECT_TRUE(trace.all("report", step).empty()) << "the loader reports nothing";
}

TEST_F(ExampleScenarios, ThePageReleasesWhatItPlacedItsOldPictureAndTheErrorLogButNoRuntimeObject) {
    const Trace trace("releases.json");
    // Each child PosObjekt placed, with only the framework's own reference left.
    EXPECT_EQ(trace.all("release", 1),
              (std::vector<json>{{{"release", {{"object", "Fußzeile"}, {"left", 1}}}},
                                 {{"release", {{"object", "Header"}, {"left", 1}}}},
                                 {{"release", {{"object", "VWSIndex"}, {"left", 1}}}}}));
    EXPECT_TRUE(trace.all("release", 2).empty());
    EXPECT_EQ(trace.all("release", 3),
              (std::vector<json>{{{"release", {{"object", "Picture"}, {"left", 0}}}}}))
        << "the second show's background replaces the first";
    const auto afterClose =
        trace.after([](const json& j) { return j.value("call", "") == "ErrorLog.CloseMe"; }, "release");
    EXPECT_EQ(afterClose, (std::vector<json>{{{"release", {{"object", "ErrorLog"}, {"left", 0}}}}}));
    for (const json& r : trace.all("release"))
        EXPECT_TRUE(r["release"]["object"] != "VariableAccess" && r["release"]["object"] != "RuntimeService")
            << r;
}

TEST_F(ExampleScenarios, TwoPagesShareTheRuntimeObjectsTheResolutionAndTheErrorLogsFirstReport) {
    const Trace trace("two-pages.json");
    auto created = [&](int step) {
        std::vector<std::string> classes;
        for (const json& c : trace.calls("ClassRegistry.CreateInstance", step))
            classes.push_back(c["args"][0]["value"]);
        return classes;
    };
    // The runtime's objects are made once, on first use, and the second page uses the first's.
    const std::string variables = rt::CLSID_VariableAccess.toString();
    const std::string service = rt::CLSID_RuntimeService.toString();
    const auto firstPage = created(1);
    EXPECT_EQ(std::count(firstPage.begin(), firstPage.end(), variables), 1);
    EXPECT_EQ(created(2), std::vector<std::string>{service});
    EXPECT_EQ(created(6).size(), firstPage.size() - 1) << "the second page makes its own children";
    for (const int step : {6, 7}) {
        const auto classes = created(step);
        EXPECT_EQ(std::count(classes.begin(), classes.end(), variables), 0);
        EXPECT_EQ(std::count(classes.begin(), classes.end(), service), 0);
    }
    // The second start-up, at 800, sets the resolution for both: the first page resizes to it.
    EXPECT_EQ(trace.calls("UserControl.Height", 1).at(0)["args"][0]["value"], 11520);
    EXPECT_EQ(trace.calls("UserControl.Height", 8).at(0)["args"][0]["value"], 9000);
    EXPECT_EQ(trace.calls("UserControl.Width", 8).at(0)["args"][0]["value"], 12000);
    // One log and one count for both pages; the first page's shutdown closes the log for both.
    std::vector<bool> firsts;
    for (const json& r : trace.all("report")) firsts.push_back(r["report"]["first"]);
    EXPECT_EQ(firsts, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(trace.all("release", 11),
              (std::vector<json>{{{"release", {{"object", "ErrorLog"}, {"left", 0}}}}}));
    EXPECT_EQ(trace.calls("ClassRegistry.CreateInstance", 13).size(), 1u) << "a new log after the shutdown";
    EXPECT_NE(trace.calls("VWAlarmInfo.Draw", 4).at(0)["args"][0]["value"],
              trace.calls("VWAlarmInfo.Draw", 10).at(0)["args"][0]["value"])
        << "each page draws on its own device context";
}

TEST_F(ExampleScenarios, AKeySwitchedOnByAnEarlierShowStaysOnWhenTheIniFileNowSaysFalse) {
    const fs::path project = examples() / "ini-changed";
    const std::string ini = iniAtRest(project);
    const Trace trace("ini-changed.json");
    auto enabled = [&](int step, int key) {
        for (const json& c : trace.calls("Fußzeile.TasteEnabled", step))
            if (c["args"][0]["value"] == key) return true;
        return false;
    };
    EXPECT_TRUE(enabled(2, 4));
    EXPECT_FALSE(enabled(2, 7));
    // After the write: F4 reads FALSE and key 4 is left on; F7 now reads TRUE and is switched on.
    for (const json& r : trace.all("profile", 5)) {
        if (r["profile"]["section"] == "Machine1" && r["profile"]["key"] == "F4") {
            EXPECT_EQ(r["profile"]["text"], "FALSE");
        }
    }
    EXPECT_FALSE(enabled(5, 4));
    EXPECT_TRUE(enabled(5, 7));
    for (const json& c : trace.calls("Fußzeile.TasteAktiv", 5))
        if (c["args"][0]["value"] == 4) {
            EXPECT_EQ(c["result"]["value"], true);
        }
    // The background that was missing at the first show is there at the second.
    EXPECT_EQ(trace.all("picture", 2).at(0)["picture"]["result"], -2147024894);
    EXPECT_EQ(trace.all("messageBox", 2).size(), 1u);
    EXPECT_EQ(trace.all("picture", 5).at(0)["picture"]["result"], 0);
    // The run leaves the project as it found it.
    const ProjectAtRest rest(project);
    EXPECT_EQ(fileText(project / "Orm_Cabinet" / "Orm_Cabinet.ini"), ini);
    EXPECT_FALSE(fs::exists(project / "Orm_Cabinet" / "Orm_Cabinet.bmp"));
    EXPECT_FALSE(fs::exists(project / "Orm_Cabinet" / "Orm_Cabinet.ini.cabinet-write"));
}

// Runs that write into one project take turns: each sees only its own writes, and the project is left
// as it was (a later run never puts back an earlier one's change as the original).
TEST_F(ExampleScenarios, RunsThatWriteIntoOneProjectAtOnceTakeTurns) {
    const fs::path project = examples() / "ini-changed";
    const std::string ini = iniAtRest(project);
    test::Program alone;
    const std::string expected = alone.run({"run", (examples() / "ini-changed.json").string()}).out;
    ASSERT_FALSE(expected.empty());
    for (int round = 0; round < 5; ++round) {
        std::vector<std::future<test::Program::Result>> runs;
        for (int i = 0; i < 2; ++i)
            runs.push_back(std::async(std::launch::async, [] {
                test::Program program;
                return program.run({"run", (examples() / "ini-changed.json").string()});
            }));
        for (auto& run : runs) {
            const test::Program::Result r = run.get();
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.out, expected) << "round " << round;
        }
        const ProjectAtRest rest(project);
        ASSERT_EQ(fileText(project / "Orm_Cabinet" / "Orm_Cabinet.ini"), ini) << "round " << round;
        ASSERT_FALSE(fs::exists(project / "Orm_Cabinet" / "Orm_Cabinet.bmp")) << "round " << round;
    }
}

}  // namespace
}  // namespace cab::host
