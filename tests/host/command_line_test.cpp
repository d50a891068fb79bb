// The program's command line as a user meets it: the built program run in a process of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/resource_directory.h"
#include "platform/os/version_info.h"
#include "tests/host/support/program.h"

namespace cab::host {
namespace {

namespace fs = std::filesystem;
using test::Program;

// The commands in the order the program prints them; the usage messages are compared whole, so a
// new command or another order must be entered here too.
const std::string Commands = "life, serve, run, check, regsvr, typeinfo";
// The program's default project lies in this folder, and the help test compares the path as text,
// so it has to be spelled as the program prints it.
const fs::path Shipped = fs::path(CABINET_BINARY_DIR) / "share" / "cabinet";

// Reads in binary so that line ends come through unchanged. A file that cannot be opened gives an
// empty string, not an error.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string firstLine(const std::string& text) {
    // Without a line break, find gives npos and substr then returns the whole text.
    return text.substr(0, text.find('\n'));
}

// Starts `cabinet serve` and waits until it answers at the address it printed. (Its listener must be
// running before it is stopped: a stop that comes sooner is not seen by the listener.)
Program::Running serving(Program& cabinet, std::string& problem) {
    // Port 0 lets the system pick a free port, so tests running at once do not collide. The port
    // really used has to be read from the output.
    const Program::Running running = cabinet.start({"serve", "--port", "0"});
    const std::string printed = "Serving the cabinet page at http://127.0.0.1:";
    if (running.pid < 0 || !Program::waitForOutput(running, printed, std::chrono::seconds(20))) {
        problem = "serve printed no address";
        // The caller gets the process back even on failure and learns of the trouble through the
        // problem text, so it can still stop the process.
        return running;
    }
    const std::string out = contents(running.out);
    // The number starts right after the printed prefix, and stoi stops at the first character that
    // is not a digit, so whatever follows the port does no harm.
    const int port = std::stoi(out.substr(out.find(printed) + printed.size()));
    httplib::Client client("127.0.0.1", port);
    // An answer to this request proves that the listener is running, which the printed address
    // alone does not.
    const auto answer = client.Get("/api/state");
    if (!answer || answer->status != 200) problem = "serve does not answer on port " + std::to_string(port);
    return running;
}

TEST(CommandLine, VersionIsTheProjectsAndThePageLibrarysVersionBlockSaysTheSame) {
    Program cabinet;
    const Program::Result r = cabinet.run({"--version"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, std::string("cabinet ") + CABINET_VERSION + "\n");
    EXPECT_EQ(r.err, "");

    std::vector<os::Resource> resources;
    std::string error;
    ASSERT_TRUE(os::readLibraryResources(CABINET_OCX_PATH, resources, error)) << error;
    std::optional<os::VersionInfo> block;
    // The error text is shared with the reading step above, so the assertion after the loop can
    // say why no block was decoded.
    for (const os::Resource& resource : resources)
        if (resource.type == os::VersionResource) block = os::decodeVersionInfo(resource.data, error);
    ASSERT_TRUE(block) << error;
    // The version block has one more part than the project's version, and that part is expected to
    // be 0.
    EXPECT_EQ(os::versionText(block->fileVersion), std::string(CABINET_VERSION) + ".0");
    EXPECT_EQ(os::versionText(block->productVersion), std::string(CABINET_VERSION) + ".0");
}

// An error found before a command is known is reported under the program's name, and one within a
// command under both names. For example, run without a scenario prints "cabinet run: SCENARIO is
// required" and then points to 'cabinet run --help'.
TEST(CommandLine, AUsageErrorIsNamedAfterTheProgramsNameAndExitsWith2) {
    struct Row {
        std::vector<std::string> args;
        std::string message;  // the first line on stderr
        std::string hint;     // the second
    } rows[] = {
        {{}, "cabinet: a command is required: " + Commands, "cabinet"},
        {{"lfie"}, "cabinet: unknown command 'lfie' (the commands: " + Commands + ")", "cabinet"},
        {{"--bogus"}, "cabinet: unknown option '--bogus'", "cabinet"},
        {{"run", "--txt", "a.json"}, "cabinet run: unknown option '--txt'", "cabinet run"},
        {{"run"}, "cabinet run: SCENARIO is required", "cabinet run"},
        {{"run", "a.json", "b.json"}, "cabinet run: unexpected argument 'b.json'", "cabinet run"},
        {{"serve", "--port", "70000"},
         "cabinet serve: --port: Value 70000 not in range 0 to 65535",
         "cabinet serve"},
        {{"serve", "--language", "fr"}, "cabinet serve: --language: fr not in {en,de,ar}", "cabinet serve"},
        {{"life", "--ticks", "-1"},
         "cabinet life: --ticks: Value -1 not in range 0 to 100000",
         "cabinet life"},
        {{"check"}, "cabinet check: PROJECT is required", "cabinet check"},
        {{"regsvr", "--unregister"}, "cabinet regsvr: FILE is required", "cabinet regsvr"},
        {{"typeinfo", "a.ocx", "b.ocx"}, "cabinet typeinfo: unexpected argument 'b.ocx'", "cabinet typeinfo"},
    };
    Program cabinet;
    for (const Row& row : rows) {
        const Program::Result r = cabinet.run(row.args);
        EXPECT_EQ(r.code, 2) << row.message;
        EXPECT_EQ(r.out, "") << row.message;
        // Compares all of stderr, so an extra line fails the test as well as a wrong one.
        EXPECT_EQ(r.err, row.message + "\nTry '" + row.hint + " --help' for more information.\n");
    }
}

TEST(CommandLine, EveryHelpShowsTheDefaultOfEveryOptionThatTakesAValue) {
    const std::string demo = (Shipped / "demo-line").string();
    // Commands with an empty list still go through the general check further down, so an option
    // with a value added to one of them must show its default.
    struct Row {
        std::string command;
        std::vector<std::string> defaults;
    } rows[] = {
        {"life", {"--project TEXT=" + demo, "--ticks INT:INT in [0 - 100000]=3"}},
        {"serve",
         {"--project TEXT=" + demo, "--port INT:INT in [0 - 65535]=8080", "--bind TEXT=127.0.0.1",
          "--language TEXT:{en,de,ar}=en"}},
        {"run", {}},
        {"check", {"--page TEXT=Orm_Cabinet"}},
        {"regsvr", {}},
        {"typeinfo", {}},
    };
    Program cabinet;
    for (const Row& row : rows) {
        const Program::Result r = cabinet.run({row.command, "--help"});
        EXPECT_EQ(r.code, 0) << row.command;
        EXPECT_NE(r.out.find("Usage: cabinet " + row.command + " [OPTIONS]"), std::string::npos) << r.out;
        for (const std::string& shown : row.defaults)
            EXPECT_NE(r.out.find(shown), std::string::npos) << r.out;
        // No option that takes a value leaves its default unsaid.
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            // The type's name in capitals marks an option that takes a value. In "--ticks INT:INT
            // in [0 - 100000]=3" the " INT" is found, and the equals sign then shows that a
            // default is given.
            const bool takesValue =
                line.find(" TEXT") != std::string::npos || line.find(" INT") != std::string::npos;
            if (line.starts_with("  --") && takesValue) {
                EXPECT_NE(line.find('='), std::string::npos) << row.command << ": " << line;
            }
        }
    }
    const Program::Result top = cabinet.run({"--help"});
    EXPECT_EQ(top.code, 0);
    // The spaces on both sides make this look for the entry in the list of commands, not for the
    // word inside some description.
    for (const char* command : {"life", "serve", "run", "check", "regsvr", "typeinfo"})
        EXPECT_NE(top.out.find(std::string("  ") + command + " "), std::string::npos) << top.out;
}

TEST(CommandLine, AScenarioWithASyntaxErrorIsRefusedWithItsLineAndColumn) {
    Program cabinet;
    const fs::path file = cabinet.scratch() / "broken.json";
    // The colon is missing on the fourth line. There the unexpected string "show" begins at column
    // 11 and ends at column 16, and the message gives the column where it ends.
    std::ofstream(file) << "{\n  \"steps\": [\n    {\"do\": \"create\"},\n    {\"do\" \"show\"}\n  ]\n}\n";
    const Program::Result r = cabinet.run({"run", file.string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(firstLine(r.err), "cabinet: " + file.string() +
                                    ": line 4, column 16: not valid JSON: syntax error while parsing object "
                                    "separator - unexpected string literal; expected ':'");
}

TEST(CommandLine, APortThatIsTakenSaysSoAndHowToChooseAnother) {
    const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(taken, 0);
    sockaddr_in address{};
    // The port stays 0 from the zeroed structure, so bind picks a free one and getsockname below
    // fills in which.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The socket has to be listening, and stay open until the program has ended, so that the port
    // is really taken when serve tries it.
    ASSERT_EQ(::listen(taken, 1), 0);
    ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // The port is stored in network byte order and must be converted before it is printed.
    const std::string port = std::to_string(ntohs(address.sin_port));

    Program cabinet;
    // Here serve is expected to give up by itself, so it can be run to its end like the other
    // commands.
    const Program::Result r = cabinet.run({"serve", "--port", port});
    ::close(taken);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "cabinet: cannot listen on 127.0.0.1:" + port +
                         ": address already in use: choose another with --port N\n");
}

TEST(CommandLine, AStartUpRegistrationThatFailsSaysSo) {
    Program cabinet;
    // The file is never created, so registering it at start-up must fail.
    const fs::path gone = cabinet.scratch() / "gone.ocx";
    cabinet.set("CABINET_OCX", gone.string());
    const std::string said = "cabinet: the page library was not registered at start-up: " + gone.string() +
                             ": DllRegisterServer failed: 0x8007007E (no such library file)\n  " +
                             gone.string() + ": no such library file\n";
    const Program::Result life = cabinet.run({"life", "--ticks", "0"});
    // The same failure ends life with code 1, while serve below reports it and goes on answering.
    EXPECT_EQ(life.code, 1);
    // Only the beginning is compared, because more messages may follow the one about the
    // registration.
    EXPECT_TRUE(life.err.starts_with(said)) << life.err;

    std::string problem;
    const Program::Running running = serving(cabinet, problem);
    ASSERT_GT(running.pid, 0);
    // The process is stopped before the expectations are checked, so a failed check leaves no
    // server running and its stderr is at hand for the message.
    const Program::Result serve = Program::stop(running, SIGTERM);
    EXPECT_EQ(problem, "") << serve.err;
    EXPECT_TRUE(serve.err.starts_with(said)) << serve.err;
}

// One row for each exit code the README's table gives.
TEST(CommandLine, EveryCommandExitsWithTheCodeItsTableGives) {
    Program cabinet;
    const std::string scenario = (Shipped / "scenarios" / "alarm-test.json").string();
    const fs::path malformed = cabinet.scratch() / "malformed.json";
    // This is valid JSON with a step that does not exist, so it is refused for its content and not
    // for its syntax.
    std::ofstream(malformed) << R"({"steps": [{"do": "jump"}]})";
    // A line with a problem: a key value that is neither TRUE nor FALSE.
    const fs::path faulty = cabinet.scratch() / "faulty-line";
    // Works on a copy in the scratch folder, so the shipped project that the other rows use stays
    // as it is.
    fs::copy(Shipped / "demo-line", faulty, fs::copy_options::recursive);
    const fs::path ini = faulty / "Orm_Cabinet" / "Orm_Cabinet.ini";
    std::string text = contents(ini);
    // Both texts are 8 characters long. The key must be present in the shipped file: if find gave
    // npos, replace would throw.
    text.replace(text.find("F7=FALSE"), 8, "F7=MAYBE");
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
    // Any existing file that is no library will do; this one came along with the copy.
    const fs::path notALibrary = faulty / "process-variables.txt";

    struct Row {
        std::vector<std::string> args;
        int code;
        // Set for the rows that need a page library that cannot be loaded. The same scenario is
        // expected to exit with 0 when the library is there and with 1 when it is not.
        bool brokenLibrary = false;
    } rows[] = {
        {{"life", "--ticks", "1"}, 0},
        {{"life"}, 1, true},
        {{"life", "--project", "no/such/line"}, 2},
        {{"run", scenario}, 0},
        {{"run", scenario}, 1, true},
        {{"run", malformed.string()}, 2},
        {{"check", (Shipped / "demo-line").string()}, 0},
        {{"check", faulty.string()}, 1},
        {{"check", "no/such/line"}, 2},
        {{"serve", "--project", "no/such/line", "--port", "0"}, 2},
        {{"regsvr", CABINET_OCX_PATH}, 0},
        {{"regsvr", "--unregister", CABINET_OCX_PATH}, 0},
        {{"regsvr", (cabinet.scratch() / "gone.ocx").string()}, 1},
        {{"typeinfo", CABINET_OCX_PATH}, 0},
        {{"typeinfo", notALibrary.string()}, 1},
        {{"--help"}, 0},
        {{"--version"}, 0},
    };
    for (const Row& row : rows) {
        // Set again for each row, as the value would otherwise carry over from a row with the
        // broken library.
        cabinet.set("CABINET_OCX",
                    row.brokenLibrary ? (cabinet.scratch() / "gone.ocx").string() : CABINET_OCX_PATH);
        // Each row starts without the registrations of the one before, so the result does not
        // depend on the order of the rows. The row that unregisters therefore finds nothing
        // registered and must still exit with 0.
        fs::remove(cabinet.registry());
        const Program::Result r = cabinet.run(row.args);
        std::string command;
        for (const std::string& a : row.args) command += a + " ";
        // The output is cut to 2000 characters to keep a failure readable; stderr is shown whole.
        EXPECT_EQ(r.code, row.code) << command << "\n" << r.out.substr(0, 2000) << r.err;
    }
}

TEST(CommandLine, ServeStopsWithExitCode0OnTheStopSignal) {
    Program cabinet;
    std::string problem;
    const Program::Running running = serving(cabinet, problem);
    ASSERT_GT(running.pid, 0);
    const Program::Result r = Program::stop(running, SIGTERM);
    // If the server never answered, its exit code would say nothing about the stop signal, so the
    // test ends here with both outputs shown.
    ASSERT_EQ(problem, "") << r.out << r.err;
    EXPECT_EQ(r.code, 0) << r.err;
}

}  // namespace
}  // namespace cab::host
