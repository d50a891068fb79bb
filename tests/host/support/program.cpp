/*
 * Runs the built program as a child process and collects its exit code and output. The output goes
 * to files rather than pipes, so the child never blocks on a full pipe and its text can be read
 * while it runs. A run begun with `start` is ended by `stop`, which, like `run`, reaps the process
 * and then reads both files; `waitForOutput` may come in between because it does not reap.
 */
#include "tests/host/support/program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace cab::test {
namespace {

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits again when a signal interrupts the wait. The files are read only after the end, so the
// output is whole; a child ended by a signal gives -1.
Program::Result finished(pid_t pid, const Program::Running& running) {
    int status = 0;
    pid_t ended = -1;
    do {
        ended = ::waitpid(pid, &status, 0);
    } while (ended < 0 && errno == EINTR);
    Program::Result r;
    r.code = ended == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = contents(running.out);
    r.err = contents(running.err);
    return r;
}

}  // namespace

Program::Program() {
    set("CABINET_REGISTRY", registry().string());
    set("CABINET_LOG_DIR", (scratch_.path() / "log").string());
}

Program::Running Program::start(const std::vector<std::string>& args) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("CABINET_")) environment.emplace_back(*e);
    for (const auto& [name, value] : settings_) environment.push_back(name + "=" + value);
    std::vector<std::string> argv{CABINET_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());

    // The spawn call wants arrays that end in a null pointer. The pointers lead into the strings
    // themselves, so both vectors of strings must stay unchanged until the spawn is done.
    auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> p;
        for (std::string& t : texts) p.push_back(t.data());
        p.push_back(nullptr);
        return p;
    };
    std::vector<char*> argp = pointers(argv), envp = pointers(environment);

    Running running;
    // Numbers the files by run, out-0.txt and then out-1.txt, so a later run does not overwrite
    // the output of an earlier one.
    const std::string run = std::to_string(runs_++);
    running.out = scratch_.path() / ("out-" + run + ".txt");
    running.err = scratch_.path() / ("err-" + run + ".txt");
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, running.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, running.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::posix_spawn(&running.pid, argp[0], &files, nullptr, argp.data(), envp.data()) != 0)
        running.pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return running;
}

Program::Result Program::run(const std::vector<std::string>& args) {
    const Running running = start(args);
    // Without a child there is nothing to wait for, and waitpid with -1 would wait for any other
    // child of the test.
    if (running.pid < 0) return {};
    return finished(running.pid, running);
}

bool Program::waitForOutput(const Running& running, const std::string& text, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (contents(running.out).find(text) != std::string::npos) return true;
        // Whether it ended, leaving it to be reaped with its exit code.
        siginfo_t info{};
        // With WNOHANG the call also succeeds while the child still runs, and then si_pid stays 0;
        // that is why `info` starts zeroed.
        if (::waitid(P_PID, static_cast<id_t>(running.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            info.si_pid != 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

Program::Result Program::stop(const Running& running, int signal) {
    ::kill(running.pid, signal);
    return finished(running.pid, running);
}

}  // namespace cab::test
