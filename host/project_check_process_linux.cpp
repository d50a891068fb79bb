// Each run of a check in a process of its own on Linux: a child forked from the checker.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/project_check_run.h"
#include "host/scenario_station_linux.h"

namespace cab::host {
namespace {

void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

PageRunResult runPageForCheck(const Project& project, int machine, int resolution) {
    PageRunResult failed;
    int fds[2];
    if (::pipe(fds) != 0) {
        failed.failure = std::string("no pipe to run the page in: ") + std::strerror(errno);
        return failed;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        failed.failure = std::string("no process to run the page in: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return failed;
    }
    if (child == 0) {
        // A station of its own for each run, as every station starts afresh: the page library's
        // module state of one run must not carry into the next.
        ::close(fds[0]);
        ::alarm(PageRunSeconds);
        int code = 0;
        try {
            writeAll(fds[1], pageRunJson(runPageHere(linuxStation(), project, machine, resolution)));
        } catch (const std::exception& e) {
            writeAll(fds[1], pageRunFailedJson(std::string("the run failed: ") + e.what()));
            code = 1;
        }
        ::close(fds[1]);
        // _exit: the parent's buffered output and its exit handlers are not the child's to run.
        ::_exit(code);
    }
    ::close(fds[1]);
    std::string answer;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (answer.size() < MaxPageRunAnswerBytes) answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        failed.failure = signal == SIGALRM
                             ? "the page did not finish within " + std::to_string(PageRunSeconds) + " s"
                             : std::string("the page crashed (") + ::strsignal(signal) + ")";
        return failed;
    }
    return pageRunFromJson(answer);
}

}  // namespace cab::host
