#include "host/server_limits.h"

#include "host/settings.h"

namespace cab::host {

std::optional<ServerLimits> serverLimitsFromEnvironment(std::string& error) {
    ServerLimits limits;
    const auto connections = numberSetting("CABINET_SERVE_CONNECTIONS", 2, 10000, limits.connections, error);
    if (!connections) return std::nullopt;
    const auto perClient = numberSetting("CABINET_SERVE_CLIENT_CONNECTIONS", 1, *connections,
                                         limits.connectionsPerClient, error);
    if (!perClient) return std::nullopt;
    const auto streams =
        numberSetting("CABINET_SERVE_EVENT_STREAMS", 1, *connections - 1, limits.eventStreams, error);
    if (!streams) return std::nullopt;
    const auto requestMs = numberSetting("CABINET_SERVE_REQUEST_MS", 100, 600000,
                                         static_cast<std::uint64_t>(limits.requestTime.count()), error);
    if (!requestMs) return std::nullopt;
    limits.connections = static_cast<unsigned>(*connections);
    limits.connectionsPerClient = static_cast<unsigned>(*perClient);
    limits.eventStreams = static_cast<unsigned>(*streams);
    limits.requestTime = std::chrono::milliseconds(*requestMs);
    return limits;
}

std::optional<Refusal> headRefusal(const RequestHead& head, const ServerLimits& limits) {
    if (head.targetBytes > limits.requestTargetBytes)
        return Refusal{414,
                       "the address is longer than " + std::to_string(limits.requestTargetBytes) + " bytes"};
    if (head.headerCount > limits.headerCount)
        return Refusal{431, "the request has more than " + std::to_string(limits.headerCount) + " headers"};
    if (head.headerBytes > limits.headerBytes)
        return Refusal{
            431, "the request's headers are larger than " + std::to_string(limits.headerBytes) + " bytes"};
    if (head.hostHeaders > 1) return Refusal{400, "the request has more than one Host header"};
    if (head.unreadableContentLength) return Refusal{400, "the Content-Length is not one number"};
    if (head.contentLength && head.chunked)
        return Refusal{400, "the request has both a Content-Length and a chunked body"};
    if (head.method != "GET" && head.method != "POST") return Refusal{405, "the method is not allowed here"};
    if (head.contentLength && *head.contentLength > limits.bodyBytes)
        return Refusal{413, "the body is larger than " + std::to_string(limits.bodyBytes / 1024) + " KiB"};
    return std::nullopt;
}

}  // namespace cab::host
