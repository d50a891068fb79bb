#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cab::host {

// Where the server listens, as the browser names it.
struct ServerAddress {
    std::string bind = "127.0.0.1";
    int port = 0;
};

// The request headers that decide whether a request is the server's own page speaking.
struct RequestFacts {
    std::string method;
    std::optional<std::string> host;
    std::optional<std::string> origin;
    std::optional<std::string> secFetchSite;
    std::optional<std::string> contentType;
};

struct Refusal {
    int status = 400;
    std::string message;
};

inline constexpr std::size_t MaxBodyBytes = std::size_t{16} * 1024;
inline constexpr std::size_t MaxTextCharacters = 256;

// The Host header must name this server: its bind address, localhost or 127.0.0.1 with its port; a
// name the browser was led to by a foreign name server does not pass.
[[nodiscard]] bool allowedHost(std::string_view host, const ServerAddress& address);
// An origin is this server's own: http:// and a host that allowedHost() accepts.
[[nodiscard]] bool allowedOrigin(std::string_view origin, const ServerAddress& address);

// Why a request is refused before it is routed: a foreign Host on any request; on a POST a foreign
// Origin, a cross-site or same-site fetch, or a body that is not JSON. nullopt lets it through.
[[nodiscard]] std::optional<Refusal> refusal(const RequestFacts& facts, const ServerAddress& address);

}  // namespace cab::host
