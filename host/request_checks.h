#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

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

inline constexpr std::size_t MaxBodyBytes = 16 * 1024;
inline constexpr std::size_t MaxTextCharacters = 256;

// The Host header must name this server: its bind address, localhost or 127.0.0.1 with its port; a
// name the browser was led to by a foreign name server does not pass.
[[nodiscard]] bool allowedHost(std::string_view host, const ServerAddress& address);
// An origin is this server's own: http:// and a host that allowedHost() accepts.
[[nodiscard]] bool allowedOrigin(std::string_view origin, const ServerAddress& address);

// Why a request is refused before it is routed: a foreign Host on any request; on a POST a foreign
// Origin, a cross-site or same-site fetch, or a body that is not JSON. nullopt lets it through.
[[nodiscard]] std::optional<Refusal> refusal(const RequestFacts& facts, const ServerAddress& address);

// A field of a request body that is missing, of the wrong type or out of range.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a request's JSON object field by field, each checked; a bad field throws FieldError naming it.
class RequestFields {
  public:
    // The body as a JSON object; a body that does not parse, or is not an object, throws FieldError.
    static RequestFields parse(std::string_view body);

    [[nodiscard]] bool has(std::string_view name) const;
    [[nodiscard]] std::int64_t integer(std::string_view name, std::int64_t min, std::int64_t max) const;
    [[nodiscard]] std::int64_t integer(std::string_view name, std::int64_t min, std::int64_t max,
                                       std::int64_t fallback) const;
    [[nodiscard]] bool boolean(std::string_view name) const;
    [[nodiscard]] bool boolean(std::string_view name, bool fallback) const;
    // A text of at most `maxCharacters` characters, with no NUL in it.
    [[nodiscard]] std::string text(std::string_view name,
                                   std::size_t maxCharacters = MaxTextCharacters) const;
    [[nodiscard]] std::string text(std::string_view name, std::size_t maxCharacters,
                                   std::string fallback) const;
    // A value that must be a number, a boolean or a text (a process variable's new value).
    [[nodiscard]] const nlohmann::json& scalar(std::string_view name) const;

  private:
    explicit RequestFields(nlohmann::json object) : object_(std::move(object)) {}
    [[nodiscard]] const nlohmann::json& required(std::string_view name) const;

    nlohmann::json object_;
};

}  // namespace cab::host
