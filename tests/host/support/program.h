#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/project_folder.h"

namespace cab::test {

// The built program run as a user runs it: a process of its own, with a registry file and a log
// folder of its own and none of the caller's cabinet settings but those set here.
class Program {
  public:
    struct Result {
        int code = -1;  // the exit code; -1 when it did not exit by itself
        std::string out, err;
    };
    // A run that goes on until it is stopped.
    struct Running {
        pid_t pid = -1;
        std::filesystem::path out, err;
    };

    Program();

    // Sets an environment variable for the runs that follow.
    void set(const std::string& name, const std::string& value) { settings_[name] = value; }
    [[nodiscard]] const std::filesystem::path& scratch() const { return scratch_.path(); }
    [[nodiscard]] std::filesystem::path registry() const { return scratch_.path() / "registry.txt"; }

    // Runs `cabinet args...` to its end.
    [[nodiscard]] Result run(const std::vector<std::string>& args);
    [[nodiscard]] Running start(const std::vector<std::string>& args);
    // Waits until the run has printed `text`; false when it ended first or `limit` passed.
    [[nodiscard]] static bool waitForOutput(const Running& running, const std::string& text,
                                            std::chrono::seconds limit);
    // Sends `signal` and waits for the end.
    [[nodiscard]] static Result stop(const Running& running, int signal);

  private:
    ProjectFolder scratch_;
    std::map<std::string, std::string> settings_;
    int runs_ = 0;
};

}  // namespace cab::test
