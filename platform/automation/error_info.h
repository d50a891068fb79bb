#pragma once

#include <optional>
#include <string>

namespace cab {

// The thread's pending error description of an early-bound call, as a failing object leaves it for
// its caller to pick up. Taking it clears it.
struct ErrorInfo {
    std::string description;
    std::string source;
};

void setErrorInfo(std::string description, std::string source);
[[nodiscard]] std::optional<ErrorInfo> takeErrorInfo();

}  // namespace cab
