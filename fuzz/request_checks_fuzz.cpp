// The web server's request checks on any request: the head's limits refuse exactly what is beyond
// them, the Host and Origin checks never take a foreign name, and the body's fields are read within
// their ranges or refused by name.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/json_fields.h"
#include "host/request_checks.h"
#include "host/server_limits.h"
#include "platform/text/utf8.h"

namespace {

using namespace cab::host;

// The abort is what makes a broken rule visible: the fuzzer takes it as a crash and keeps the
// input that led to it.
void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "request_checks_fuzz: %s\n", what);
    std::abort();
}

// Keeps a missing header apart from an empty one: a false flag gives no value, a true one gives a
// string of at most 300 bytes, which may be empty.
std::optional<std::string> maybeText(FuzzedDataProvider& in) {
    if (!in.ConsumeBool()) return std::nullopt;
    return in.ConsumeRandomLengthString(300);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The order of the Consume calls below decides how an input is divided up. Adding or moving
    // one changes what the inputs already collected stand for.
    FuzzedDataProvider in(data, size);
    const ServerLimits limits;
    ServerAddress address;
    address.bind = in.ConsumeBool() ? "127.0.0.1" : "::1";
    address.port = in.ConsumeIntegralInRange(0, 65535);

    RequestHead head;
    const std::string method = in.PickValueInArray({"GET", "POST", "PUT", "get", ""});
    head.method = method;
    head.targetBytes = in.ConsumeIntegralInRange<std::size_t>(0, 4096);
    head.headerCount = in.ConsumeIntegralInRange<std::size_t>(0, 200);
    head.headerBytes = in.ConsumeIntegralInRange<std::size_t>(0, 20000);
    head.hostHeaders = in.ConsumeIntegralInRange<std::size_t>(0, 3);
    if (in.ConsumeBool()) head.contentLength = in.ConsumeIntegral<std::uint64_t>();
    head.unreadableContentLength = in.ConsumeBool();
    head.chunked = in.ConsumeBool();
    // The limits are spelled out here a second time, apart from headRefusal, so a wrong refusal
    // fails as surely as a wrong pass. A Content-Length beside chunked is out of bounds even when
    // it is 0, because its presence counts, and "get" is refused because the method is compared
    // exactly.
    const bool within =
        head.targetBytes <= limits.requestTargetBytes && head.headerCount <= limits.headerCount &&
        head.headerBytes <= limits.headerBytes && head.hostHeaders <= 1 && !head.unreadableContentLength &&
        !(head.contentLength && head.chunked) && (head.method == "GET" || head.method == "POST") &&
        (!head.contentLength || *head.contentLength <= limits.bodyBytes);
    check(headRefusal(head, limits).has_value() != within,
          "a head refused within its limits, or let through beyond");

    RequestFacts facts;
    facts.method = method;
    facts.host = maybeText(in);
    facts.origin = maybeText(in);
    facts.secFetchSite = maybeText(in);
    facts.contentType = maybeText(in);
    const auto refused = refusal(facts, address);
    if (!refused) {
        // A request that passes must have a Host; a missing one is to be refused. Origin is held
        // to its rule only on a POST that carries one, so a POST without Origin may pass.
        check(facts.host && allowedHost(*facts.host, address), "a foreign Host let through");
        if (facts.method == "POST" && facts.origin)
            check(allowedOrigin(*facts.origin, address), "a foreign Origin let through");
    } else {
        check(refused->status == 403 || refused->status == 415, "a refusal of another status");
    }
    if (facts.host && allowedHost(*facts.host, address))
        check(facts.host->ends_with(":" + std::to_string(address.port)), "a Host on another port");

    // The body takes whatever input remains, so it must be drawn after all the other values.
    const std::string body = in.ConsumeRemainingBytesAsString();
    try {
        const JsonFields fields = JsonFields::parse(body, 8);
        for (const char* name : {"key", "id", "name", "value", "valid", "group"}) {
            // Each read has its own try, so that a field refused as a number is still read as a
            // text, a boolean and a plain value.
            try {
                const std::int64_t n = fields.integer(name, -5, 11);
                check(n >= -5 && n <= 11, "a whole number out of its range");
            } catch (const FieldError& e) {
                check(std::string(e.what()).find(name) != std::string::npos,
                      "a refusal that does not name the field");
            }
            try {
                const std::string t = fields.text(name);
                check(cab::countCharacters(t) <= 8 && t.find('\0') == std::string::npos,
                      "a text beyond its bounds");
            } catch (const FieldError&) {
            }
            // Nothing is checked about these two results; they are read to show that they return
            // or throw a FieldError and nothing else.
            try {
                (void)fields.boolean(name);
                (void)fields.value(name);
            } catch (const FieldError&) {
            }
        }
    } catch (const FieldError& e) {
        // Only a refusal by parse itself arrives here, as the field reads catch their own.
        check(*e.what() != '\0', "a refused body without a reason");
    }
    return 0;
}
