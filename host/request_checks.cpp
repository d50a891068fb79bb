/*
 * Decides from its headers whether a request goes on to routing. The Host test holds for each
 * method, the others only for POST, and the first that fails gives the answer.
 */
#include "host/request_checks.h"

#include "platform/text/blanks.h"
#include "platform/text/letter_case.h"

namespace cab::host {
namespace {

std::string hostPart(const std::string& bind) {
    // An IPv6 address is written in brackets in a Host header.
    return bind.find(':') != std::string::npos ? "[" + bind + "]" : bind;
}

}  // namespace

// The port is part of the match: on port 8080, LOCALHOST:8080 passes and plain localhost does not.
// A bind address of ::1 is compared as [::1]:8080.
bool allowedHost(std::string_view host, const ServerAddress& address) {
    const std::string port = ":" + std::to_string(address.port);
    const std::string given = asciiLowerCase(host);
    for (const std::string& name :
         {hostPart(address.bind), std::string("localhost"), std::string("127.0.0.1")})
        if (given == asciiLowerCase(name) + port) return true;
    return false;
}

bool allowedOrigin(std::string_view origin, const ServerAddress& address) {
    constexpr std::string_view scheme = "http://";
    if (!origin.starts_with(scheme)) return false;
    return allowedHost(origin.substr(scheme.size()), address);
}

std::optional<Refusal> refusal(const RequestFacts& facts, const ServerAddress& address) {
    if (!facts.host || !allowedHost(*facts.host, address))
        return Refusal{403, "the Host header does not name this server"};
    if (facts.method != "POST") return std::nullopt;
    // Origin and Sec-Fetch-Site count only when sent; a POST without them goes on to the content
    // type.
    if (facts.origin && !allowedOrigin(*facts.origin, address))
        return Refusal{403, "the request comes from a foreign origin"};
    if (facts.secFetchSite) {
        const std::string site = asciiLowerCase(*facts.secFetchSite);
        if (site == "cross-site" || site == "same-site")
            return Refusal{403, "the request comes from another site"};
    }
    const std::string type = asciiLowerCase(facts.contentType.value_or(""));
    // Parameters are cut off at the semicolon, so "Application/JSON; charset=utf-8" passes. A
    // missing header becomes an empty text and gets the 415.
    if (trimmed(std::string_view(type).substr(0, type.find(';'))) != "application/json")
        return Refusal{415, "a change is sent as JSON, with Content-Type application/json"};
    return std::nullopt;
}

}  // namespace cab::host
