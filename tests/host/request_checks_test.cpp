#include "host/request_checks.h"

#include <gtest/gtest.h>

#include "platform/text/utf8.h"

namespace cab::host {
namespace {

const ServerAddress address{"127.0.0.1", 8123};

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
    EXPECT_TRUE(allowedHost("[::1]:8123", ServerAddress{"::1", 8123}));
}

TEST(RequestChecks, OriginsThatAreThisServers) {
    EXPECT_TRUE(allowedOrigin("http://127.0.0.1:8123", address));
    EXPECT_TRUE(allowedOrigin("http://localhost:8123", address));
    EXPECT_FALSE(allowedOrigin("https://127.0.0.1:8123", address));
    EXPECT_FALSE(allowedOrigin("http://127.0.0.1:8123/", address));
    EXPECT_FALSE(allowedOrigin("null", address));
    EXPECT_FALSE(allowedOrigin("http://evil.example", address));
}

TEST(RequestChecks, RefusalsBeforeRouting) {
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
        EXPECT_EQ(r ? r->status : 0, c.status) << c.what;
        if (r) {
            EXPECT_FALSE(r->message.empty()) << c.what;
        }
    }
}

TEST(RequestFields, ChecksEveryField) {
    const RequestFields f = RequestFields::parse(
        R"({"key": 4, "big": 18446744073709551615, "neg": -5, "real": 1.5, "flag": true, "name": "Füller",
            "long": ")" +
        std::string(257, 'x') + R"(", "nul": "a\u0000b", "list": [1]})");
    EXPECT_EQ(f.integer("key", 1, 11), 4);
    EXPECT_EQ(f.integer("missing", 1, 11, 7), 7);
    EXPECT_EQ(f.boolean("flag"), true);
    EXPECT_EQ(f.boolean("missing", false), false);
    EXPECT_EQ(f.text("name"), "Füller");
    EXPECT_EQ(f.text("missing", 16, "dflt"), "dflt");
    EXPECT_TRUE(f.scalar("real").is_number());

    const std::vector<std::pair<const char*, std::function<void()>>> bad = {
        {"out of range", [&] { (void)f.integer("key", 1, 3); }},
        {"above every range", [&] { (void)f.integer("big", 0, INT32_MAX); }},
        {"below the range", [&] { (void)f.integer("neg", 0, 10); }},
        {"not whole", [&] { (void)f.integer("real", 0, 10); }},
        {"a text for a number", [&] { (void)f.integer("name", 0, 10); }},
        {"missing", [&] { (void)f.integer("missing", 0, 10); }},
        {"a number for a flag", [&] { (void)f.boolean("key"); }},
        {"a number for a text", [&] { (void)f.text("key"); }},
        {"too long", [&] { (void)f.text("long"); }},
        {"a NUL", [&] { (void)f.text("nul"); }},
        {"a list for a value", [&] { (void)f.scalar("list"); }},
    };
    for (const auto& [what, read] : bad) {
        try {
            read();
            ADD_FAILURE() << what << " was accepted";
        } catch (const FieldError& e) {
            EXPECT_NE(std::string(e.what()).find('\''), std::string::npos)
                << what << ": names no field: " << e.what();
        }
    }
}

TEST(RequestFields, BodiesThatAreNotAnObject) {
    for (const char* body : {"", "{", "[1, 2]", "42", "\"text\"", "{\"a\": 1} trailing", "{\"a\": \"\xFF\"}"})
        EXPECT_THROW((void)RequestFields::parse(body), FieldError) << body;
    // Deep nesting is parsed without recursion and refused as not an object.
    EXPECT_THROW((void)RequestFields::parse(std::string(MaxBodyBytes, '[')), FieldError);
}

TEST(RequestFields, CountsCharactersNotBytes) {
    EXPECT_EQ(countCharacters("abc"), 3u);
    EXPECT_EQ(countCharacters("Füller"), 6u);
    EXPECT_EQ(countCharacters("خزانة"), 5u);
    const RequestFields f =
        RequestFields::parse("{\"t\": \"" + std::string(256 / 2, 'x') + std::string(128, 'x') + "\"}");
    EXPECT_EQ(f.text("t").size(), 256u);
    std::string arabic;
    for (int i = 0; i < 256; ++i) arabic += "ع";
    EXPECT_EQ(RequestFields::parse("{\"t\": \"" + arabic + "\"}").text("t"), arabic);
}

}  // namespace
}  // namespace cab::host
