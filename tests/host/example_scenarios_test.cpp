#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "host/scenario.h"
#include "host/scenario_runner.h"
#include "tests/support/project_folder.h"

namespace cab::host {
namespace {

// The scenarios shipped as examples stay valid and run.
TEST(ExampleScenarios, EveryShippedScenarioRuns) {
    test::ProjectFolder logs;
    ::setenv("CABINET_LOG_DIR", logs.path().c_str(), 1);
    const auto folder = std::filesystem::path(CABINET_SOURCE_DIR) / "examples" / "scenarios";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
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
    EXPECT_GE(seen, 3);
}

}  // namespace
}  // namespace cab::host
