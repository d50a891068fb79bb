#pragma once

#include <ostream>

namespace cab::host {

// The whole command line of `cabinet`: parses `argv`, runs the command it names and returns the exit
// code. --help and --version print to `out` and return 0; a usage error is named on `err`, after the
// program's name, and returns 2.
[[nodiscard]] int runCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace cab::host
