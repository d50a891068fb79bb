#include "host/request_checks.h"

#include "platform/text/blanks.h"
#include "platform/text/letter_case.h"
#include "platform/text/utf8.h"

namespace cab::host {
namespace {

std::string hostPart(const std::string& bind) {
    // An IPv6 address is written in brackets in a Host header.
    return bind.find(':') != std::string::npos ? "[" + bind + "]" : bind;
}

}  // namespace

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
    if (facts.origin && !allowedOrigin(*facts.origin, address))
        return Refusal{403, "the request comes from a foreign origin"};
    if (facts.secFetchSite) {
        const std::string site = asciiLowerCase(*facts.secFetchSite);
        if (site == "cross-site" || site == "same-site")
            return Refusal{403, "the request comes from another site"};
    }
    const std::string type = asciiLowerCase(facts.contentType.value_or(""));
    if (trimmed(std::string_view(type).substr(0, type.find(';'))) != "application/json")
        return Refusal{415, "a change is sent as JSON, with Content-Type application/json"};
    return std::nullopt;
}

RequestFields RequestFields::parse(std::string_view body) {
    nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded()) throw FieldError("the body is not valid JSON");
    if (!parsed.is_object()) throw FieldError("the body must be a JSON object");
    return RequestFields(std::move(parsed));
}

bool RequestFields::has(std::string_view name) const {
    return object_.contains(name);
}

const nlohmann::json& RequestFields::required(std::string_view name) const {
    auto it = object_.find(name);
    if (it == object_.end()) throw FieldError("the field '" + std::string(name) + "' is missing");
    return *it;
}

std::int64_t RequestFields::integer(std::string_view name, std::int64_t min, std::int64_t max) const {
    const nlohmann::json& v = required(name);
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    if (!v.is_number_integer())
        throw FieldError("the field '" + std::string(name) + "' must be a whole number, " + range);
    // An unsigned number above the signed range is out of every range we take.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(max))
        throw FieldError("the field '" + std::string(name) + "' must be " + range);
    const std::int64_t n = v.get<std::int64_t>();
    if (n < min || n > max) throw FieldError("the field '" + std::string(name) + "' must be " + range);
    return n;
}

std::int64_t RequestFields::integer(std::string_view name, std::int64_t min, std::int64_t max,
                                    std::int64_t fallback) const {
    return has(name) ? integer(name, min, max) : fallback;
}

bool RequestFields::boolean(std::string_view name) const {
    const nlohmann::json& v = required(name);
    if (!v.is_boolean()) throw FieldError("the field '" + std::string(name) + "' must be true or false");
    return v.get<bool>();
}

bool RequestFields::boolean(std::string_view name, bool fallback) const {
    return has(name) ? boolean(name) : fallback;
}

std::string RequestFields::text(std::string_view name, std::size_t maxCharacters) const {
    const nlohmann::json& v = required(name);
    if (!v.is_string()) throw FieldError("the field '" + std::string(name) + "' must be a text");
    const std::string& s = v.get_ref<const std::string&>();
    if (countCharacters(s) > maxCharacters)
        throw FieldError("the field '" + std::string(name) + "' is longer than " +
                         std::to_string(maxCharacters) + " characters");
    if (s.find('\0') != std::string::npos)
        throw FieldError("the field '" + std::string(name) + "' holds a NUL character");
    return s;
}

std::string RequestFields::text(std::string_view name, std::size_t maxCharacters,
                                std::string fallback) const {
    return has(name) ? text(name, maxCharacters) : std::move(fallback);
}

const nlohmann::json& RequestFields::scalar(std::string_view name) const {
    const nlohmann::json& v = required(name);
    if (v.is_string())
        (void)text(name);
    else if (!v.is_number() && !v.is_boolean())
        throw FieldError("the field '" + std::string(name) + "' must be a number, true or false, or a text");
    return v;
}

}  // namespace cab::host
