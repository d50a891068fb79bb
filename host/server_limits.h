#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/request_checks.h"

namespace cab::host {

// Every dimension of what the web server takes, so that no client can make it hold more. A new
// connection beyond `connections` in all, or beyond `connectionsPerClient` from one address, takes the
// place of the oldest connection that is still sending its request (a slow one): a request that comes
// whole at once is answered however many slow ones are open. Only when none is slow is it refused.
struct ServerLimits {
    std::size_t requestTargetBytes = 2048;  // the path and query of the request line
    std::size_t headerCount = 64;
    std::size_t headerBytes = std::size_t{8} << 10;  // the request line and the headers
    std::size_t bodyBytes = MaxBodyBytes;
    unsigned connections = 64;
    unsigned connectionsPerClient = 16;
    unsigned eventStreams = 8;  // fewer than `connections`, so that requests always find room
    // The time a request's line, headers and body may take to arrive, and a kept-alive connection may
    // wait for its next request.
    std::chrono::milliseconds requestTime{10000};
    // How long an answer or an event stream may wait for a client that reads nothing.
    std::chrono::seconds stalledSend{30};
};

// What the web server has done with connections since it started, and what it holds now.
struct ServerCounters {
    std::uint64_t admitted = 0;
    std::uint64_t evicted = 0;  // slow ones that gave up their place to a new one
    std::uint64_t refused = 0;  // new ones refused: every connection within the limit was busy
    std::uint64_t overdue = 0;  // closed because their request took longer than the request time
    std::size_t open = 0;
    // Given up or ended, and still being closed: the library counts them against its own limit.
    std::size_t closing = 0;
    unsigned eventStreams = 0;
};

// What the server knows of a request once its line and headers are in, before its body.
struct RequestHead {
    std::string_view method;
    std::size_t targetBytes = 0;
    std::size_t headerCount = 0;
    std::size_t headerBytes = 0;
    std::size_t hostHeaders = 0;
    std::optional<std::uint64_t> contentLength;  // as declared; nullopt when there is none
    bool unreadableContentLength = false;        // declared, but not one number
    bool chunked = false;
};

// Why a request is refused for its size or its form before anything else is looked at: a target
// longer than the limit (414), too many or too large headers (431), a second Host header (400), a
// Content-Length that is no number or comes with chunked encoding (400), a declared body above the
// limit (413), a method other than GET and POST (405). nullopt lets it through.
[[nodiscard]] std::optional<Refusal> headRefusal(const RequestHead& head, const ServerLimits& limits);

}  // namespace cab::host
