// A registration that fails is told, with its reason, by every command that asked for it. The disk
// is "full" for a child process under a file-size limit: every write of a file fails as on a full disk.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "host/regsvr_command.h"
#include "host/scenario.h"
#include "host/scenario_runner.h"
#include "tests/host/support/page_library_copy.h"

namespace cab::host {
namespace {

// code stays -1 when the pipe cannot be made or the child does not exit normally, so a run that
// was cut short cannot pass for the exit code 1 the tests expect.
struct CommandRun {
    int code = -1;
    std::string out, err;
};

// Runs `command` in a child process that can write no byte to a file, and brings back what it said.
CommandRun onAFullDisk(const std::function<int(std::ostream& out, std::ostream& err)>& command) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The limit of 0 bytes counts for files, not for pipes, so the child can still send its
        // answer. It is set after the fork because it would otherwise bind the test process too.
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
        std::ostringstream out, err;
        const int code = command(out, err);
        // The answer is the exit code, the size of out, then out and err with nothing between
        // them. The size is what lets the parent split the two: code 1, empty out and err "x"
        // travel as "1\n0\nx".
        const std::string said =
            std::to_string(code) + "\n" + std::to_string(out.str().size()) + "\n" + out.str() + err.str();
        (void)!::write(pipeEnds[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string said;
    char buffer[4096];
    // read returns 0 once no write end is open, which is why the parent closes its own first.
    // Reading to the end before waitpid keeps a child that says more than the pipe holds from
    // blocking.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    CommandRun run;
    if (!WIFEXITED(status)) return run;
    std::istringstream in(said);
    std::size_t outBytes = 0;
    in >> run.code >> outBytes;
    // Extraction stops before the newline that ends the size; taking it here makes out begin at
    // its own first byte.
    in.get();
    run.out.resize(outBytes);
    in.read(run.out.data(), static_cast<std::streamsize>(outBytes));
    run.err.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

TEST(FailedRegistration, RegsvrSaysWhyTheRegistryCouldNotBeWritten) {
    test::PageLibraryCopy copy;
    const CommandRun run = onAFullDisk([&](std::ostream& out, std::ostream& err) {
        return runRegsvr({copy.file(), false}, out, err);
    });
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    // "File too large" is the system's text for EFBIG, the error of a write beyond the file-size
    // limit.
    EXPECT_NE(run.err.find("DllRegisterServer failed: 0x80040151 (the registry file cannot be written)\n  " +
                           copy.registry().string() + ": cannot be written: File too large\n  " +
                           copy.registry().string() + " stays as it was\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(copy.registryText(), "");
}

TEST(FailedRegistration, RunSaysWhyThePageCouldNotBeRegisteredNotOnlyThatItIsMissing) {
    test::PageLibraryCopy copy;
    const test::ScopedEnvironment logs("CABINET_LOG_DIR", (copy.folder().path() / "log").c_str());
    ScenarioError error;
    const auto scenario =
        parseScenario(R"({"project": "../../examples/demo-line", "steps": [{"do": "create"}]})",
                      std::string(CABINET_SOURCE_DIR) + "/tests/host/scenario.json", error);
    ASSERT_TRUE(scenario) << error.message;
    const CommandRun run = onAFullDisk([&](std::ostream& out, std::ostream& err) {
        return runScenario(*scenario, TraceFormat::Text, out, err);
    });
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    // The same reason must reach both streams: err for the failed start-up, out for the create
    // step that then finds no library.
    const std::string why = copy.registry().string() + ": cannot be written: File too large";
    EXPECT_TRUE(run.err.starts_with("cabinet: the page library was not registered at start-up: ")) << run.err;
    EXPECT_NE(run.err.find(why), std::string::npos) << run.err;
    EXPECT_NE(
        run.out.find("names no library for the class; the page library was not registered at start-up: "),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(why), std::string::npos) << run.out;
}

}  // namespace
}  // namespace cab::host
