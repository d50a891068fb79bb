/*
 * Turns environment variables into the error log's bounds and the web server's limits. Both
 * configuring functions read their settings one after another through the same number parser and
 * stop at the first bad one, whose message is then in `error`. Nothing is applied or returned
 * until every setting has been read, so a bad value cannot leave half a configuration behind.
 */
#include "host/settings.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "host/station.h"
#include "platform/errorlog/error_log.h"

namespace cab::host {

std::optional<std::uint64_t> numberSetting(const char* name, std::uint64_t min, std::uint64_t max,
                                           std::uint64_t fallback, std::string& error) {
    const char* raw = std::getenv(name);
    if (!raw || !*raw) return fallback;
    const std::string_view text(raw);
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars skips no spaces and takes no plus sign, and the end test rejects trailing text,
    // so " 8", "+8" and "8k" all fail. A number too large for 64 bits fails through `ec`.
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        error = std::string(name) + " must be a whole number from " + std::to_string(min) + " to " +
                std::to_string(max) + ", not '" + std::string(text.substr(0, 40)) + "'";
        return std::nullopt;
    }
    return value;
}

bool configureErrorLog(std::string& error) {
    const errlog::LogBounds defaults;
    const auto reports =
        numberSetting("CABINET_LOG_REPORTS", 1, errlog::LogBounds::MaxReports, defaults.reports, error);
    if (!reports) return false;
    const auto fileBytes = numberSetting("CABINET_LOG_FILE_BYTES", errlog::LogBounds::MinFileBytes,
                                         std::uint64_t{1} << 40, defaults.fileBytes, error);
    if (!fileBytes) return false;
    const auto files = numberSetting("CABINET_LOG_FILES", 0, errlog::LogBounds::MaxFiles,
                                     static_cast<std::uint64_t>(defaults.files), error);
    if (!files) return false;
    errlog::ErrorLogBook& book = errlog::ErrorLogBook::instance();
    book.setBounds({static_cast<std::size_t>(*reports), *fileBytes, static_cast<int>(*files)});
    book.setFolder(defaultLogFolder());
    return true;
}

std::optional<ServerLimits> serverLimitsFromEnvironment(std::string& error) {
    ServerLimits limits;
    const auto connections = numberSetting("CABINET_SERVE_CONNECTIONS", 2, 10000, limits.connections, error);
    if (!connections) return std::nullopt;
    // The upper bound is the connection count just read, so that read has to come first.
    const auto perClient = numberSetting("CABINET_SERVE_CLIENT_CONNECTIONS", 1, *connections,
                                         limits.connectionsPerClient, error);
    if (!perClient) return std::nullopt;
    // The minimum of 2 connections keeps this range from being empty: with 2, it is 1 to 1.
    const auto streams =
        numberSetting("CABINET_SERVE_EVENT_STREAMS", 1, *connections - 1, limits.eventStreams, error);
    if (!streams) return std::nullopt;
    const auto requestMs = numberSetting("CABINET_SERVE_REQUEST_MS", 100, 600000,
                                         static_cast<std::uint64_t>(limits.requestTime.count()), error);
    if (!requestMs) return std::nullopt;
    // A set value is at most 10000 here, so the casts lose nothing.
    limits.connections = static_cast<unsigned>(*connections);
    limits.connectionsPerClient = static_cast<unsigned>(*perClient);
    limits.eventStreams = static_cast<unsigned>(*streams);
    limits.requestTime = std::chrono::milliseconds(*requestMs);
    return limits;
}

}  // namespace cab::host
