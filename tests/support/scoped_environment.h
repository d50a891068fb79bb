#pragma once

#include <optional>
#include <string>

namespace cab::test {

// Sets an environment variable for one test and puts back what was there before.
class ScopedEnvironment {
  public:
    // A null value unsets the variable.
    ScopedEnvironment(std::string name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    std::string name_;
    std::optional<std::string> before_;
};

}  // namespace cab::test
