/*
 * Holds at most one pending error per thread, so a second set before a take replaces the first.
 */
#include "platform/automation/error_info.h"

#include <utility>

namespace cab {
namespace {
thread_local std::optional<ErrorInfo> pending;
}

void setErrorInfo(std::string description, std::string source) {
    pending = ErrorInfo{std::move(description), std::move(source)};
}

std::optional<ErrorInfo> takeErrorInfo() {
    return std::exchange(pending, std::nullopt);
}

}  // namespace cab
