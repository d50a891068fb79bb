/*
 * Judges a request by its head alone: the tests run from sizes to form to the declared body, and
 * the first that fails decides the answer. Every limit is inclusive: at the default of 2048, a
 * target of 2048 bytes passes and one of 2049 gets 414.
 */
#include "host/server_limits.h"

namespace cab::host {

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
    // Only a declared length can be measured here. A chunked request declares none, so it passes
    // this test whatever its body turns out to hold.
    if (head.contentLength && *head.contentLength > limits.bodyBytes)
        return Refusal{413, "the body is larger than " + std::to_string(limits.bodyBytes / 1024) + " KiB"};
    return std::nullopt;
}

}  // namespace cab::host
