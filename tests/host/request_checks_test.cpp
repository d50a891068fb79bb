/*
 * Checks the tests a request must pass before it is routed: the Host header, the Origin header,
 * and the refusal that combines them with the fetch site and the content type. The tables pair
 * each input with its outcome, and each refused request breaks one rule, so its status can be
 * traced to that rule.
 */
#include "host/request_checks.h"

#include <gtest/gtest.h>

namespace cab::host {
namespace {

const ServerAddress address{"127.0.0.1", 8123};

// Letter case in the name is ignored, but the port must be present and equal, and even a trailing
// space is refused.
TEST(RequestChecks, HostsThatNameThisServer) {
    struct Case {
        const char* host;
        bool allowed;
    } cases[] = {
        {"127.0.0.1:8123", true},
        {"localhost:8123", true},
        {"LocalHost:8123", true},
        {"127.0.0.1:8124", false},
        {"127.0.0.1", false},
        {"evil.example:8123", false},
        {"localhost.evil.example:8123", false},
        {"", false},
        {"127.0.0.1:8123 ", false},
    };
    for (const Case& c : cases) EXPECT_EQ(allowedHost(c.host, address), c.allowed) << c.host;
    EXPECT_TRUE(allowedHost("10.1.2.3:8123", ServerAddress{"10.1.2.3", 8123}));
    // An IPv6 address has brackets in the Host header but none in ServerAddress.
    EXPECT_TRUE(allowedHost("[::1]:8123", ServerAddress{"::1", 8123}));
}

// Scheme, name and port must all match, with nothing after them: one trailing slash is enough to
// fail.
TEST(RequestChecks, OriginsThatAreThisServers) {
    EXPECT_TRUE(allowedOrigin("http://127.0.0.1:8123", address));
    EXPECT_TRUE(allowedOrigin("http://localhost:8123", address));
    EXPECT_FALSE(allowedOrigin("https://127.0.0.1:8123", address));
    EXPECT_FALSE(allowedOrigin("http://127.0.0.1:8123/", address));
    EXPECT_FALSE(allowedOrigin("null", address));
    EXPECT_FALSE(allowedOrigin("http://evil.example", address));
}

TEST(RequestChecks, RefusalsBeforeRouting) {
    // The fields are method, Host, Origin, fetch site and content type; an empty one stands for a
    // header that was not sent.
    const RequestFacts good{"POST", "127.0.0.1:8123", "http://127.0.0.1:8123", "same-origin",
                            "application/json"};
    EXPECT_FALSE(refusal(good, address));

    struct Case {
        const char* what;
        RequestFacts facts;
        int status;  // 0: let through
    } cases[] = {
        {"a GET with no origin", {"GET", "127.0.0.1:8123", {}, {}, {}}, 0},
        {"a GET of a rebound name", {"GET", "evil.example:8123", {}, {}, {}}, 403},
        {"no Host at all", {"GET", {}, {}, {}, {}}, 403},
        {"a POST without Origin", {"POST", "localhost:8123", {}, {}, "application/json; charset=utf-8"}, 0},
        {"a foreign origin", {"POST", "127.0.0.1:8123", "http://evil.example", {}, "application/json"}, 403},
        {"a cross-site fetch", {"POST", "127.0.0.1:8123", {}, "cross-site", "application/json"}, 403},
        {"a same-site fetch", {"POST", "127.0.0.1:8123", {}, "same-site", "application/json"}, 403},
        {"a typed address", {"POST", "127.0.0.1:8123", {}, "none", "application/json"}, 0},
        {"a form post", {"POST", "127.0.0.1:8123", {}, {}, "application/x-www-form-urlencoded"}, 415},
        {"plain text", {"POST", "127.0.0.1:8123", {}, {}, "text/plain"}, 415},
        {"no content type", {"POST", "127.0.0.1:8123", {}, {}, {}}, 415},
        {"json as a prefix", {"POST", "127.0.0.1:8123", {}, {}, "application/jsonx"}, 415},
        {"upper case json", {"POST", "127.0.0.1:8123", {}, {}, " Application/JSON "}, 0},
    };
    for (const Case& c : cases) {
        const auto r = refusal(c.facts, address);
        // An empty result means the request goes through, which the table writes as 0.
        EXPECT_EQ(r ? r->status : 0, c.status) << c.what;
        if (r) {
            EXPECT_FALSE(r->message.empty()) << c.what;
        }
    }
}

}  // namespace
}  // namespace cab::host
