#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/server_limits.h"

namespace cab::host {

// A whole-number setting from the environment variable `name`: `fallback` when it is unset or empty,
// nullopt with `error` naming the variable and its range when it is not a number from `min` to `max`.
[[nodiscard]] std::optional<std::uint64_t> numberSetting(const char* name, std::uint64_t min,
                                                         std::uint64_t max, std::uint64_t fallback,
                                                         std::string& error);

// The error log's folder (CABINET_LOG_DIR) and bounds (CABINET_LOG_REPORTS, CABINET_LOG_FILE_BYTES,
// CABINET_LOG_FILES); false with `error` for a bound that is out of its range, and nothing changes.
[[nodiscard]] bool configureErrorLog(std::string& error);

// The web server's limits that CABINET_SERVE_CONNECTIONS, CABINET_SERVE_CLIENT_CONNECTIONS,
// CABINET_SERVE_EVENT_STREAMS and CABINET_SERVE_REQUEST_MS set, the others as they are; nullopt with
// `error` for a setting out of its range or event streams that would take every connection.
[[nodiscard]] std::optional<ServerLimits> serverLimitsFromEnvironment(std::string& error);

}  // namespace cab::host
