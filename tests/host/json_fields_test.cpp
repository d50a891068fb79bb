/*
 * Checks how fields are read from a JSON object with a type, a range or a length limit, and how
 * JSON becomes a Variant. A JsonFields comes either from text or from a parsed value with a prefix
 * for its messages, and what it refuses ends in a FieldError. variantOf follows the same pattern
 * for a single value.
 */
#include "host/json_fields.h"

#include <functional>

#include <gtest/gtest.h>

#include "tests/platform/support/variant_print.h"

namespace cab::host {
namespace {

using nlohmann::json;

TEST(JsonFields, ChecksEveryField) {
    // The last argument is the longest text allowed, in characters, and long has 257, one too
    // many. big is 2^64 - 1, which would turn into -1 if it were cast to a signed type before the
    // range check.
    const JsonFields f = JsonFields::parse(
        R"({"key": 4, "big": 18446744073709551615, "neg": -5, "real": 1.5, "flag": true, "name": "Füller",
            "long": ")" +
            std::string(257, 'x') + R"(", "nul": "a\u0000b", "list": [1]})",
        256);
    EXPECT_EQ(f.integer("key", 1, 11), 4);
    // The last argument is the default that makes a field optional; without it a missing field is
    // refused, as a row below shows.
    EXPECT_EQ(f.integer<std::int16_t>("missing", 1, 11, 7), 7);
    EXPECT_EQ(f.number("real", 0, 2), 1.5);
    EXPECT_EQ(f.boolean("flag"), true);
    EXPECT_EQ(f.boolean("missing", false), false);
    EXPECT_EQ(f.text("name"), "Füller");
    EXPECT_EQ(f.text("missing", "dflt"), "dflt");
    EXPECT_TRUE(f.raw("list").is_array());

    const std::vector<std::pair<const char*, std::function<void()>>> bad = {
        {"out of range", [&] { (void)f.integer("key", 1, 3); }},
        {"above every range", [&] { (void)f.integer("big", 0, INT32_MAX); }},
        {"below the range", [&] { (void)f.integer("neg", 0, 10); }},
        {"not whole", [&] { (void)f.integer("real", 0, 10); }},
        {"a text for a number", [&] { (void)f.integer("name", 0, 10); }},
        {"missing", [&] { (void)f.integer("missing", 0, 10); }},
        {"a number out of range", [&] { (void)f.number("real", 0, 1); }},
        {"a number for a flag", [&] { (void)f.boolean("key"); }},
        {"a number for a text", [&] { (void)f.text("key"); }},
        {"too long", [&] { (void)f.text("long"); }},
        {"a NUL", [&] { (void)f.text("nul"); }},
        {"a list for a value", [&] { (void)f.value("list"); }},
        {"a field nobody knows",
         [&] {
             // list is the one field left out of these names, so it is the unknown one.
             f.noOthers({"key", "big", "neg", "real", "flag", "name", "long", "nul"});
         }},
    };
    for (const auto& [what, read] : bad) {
        try {
            read();
            ADD_FAILURE() << what << " was accepted";
        } catch (const FieldError& e) {
            // Messages put the field's name in single quotes, so a quote is taken as the sign that
            // a field is named.
            EXPECT_NE(std::string(e.what()).find('\''), std::string::npos)
                << what << ": names no field: " << e.what();
        }
    }
}

TEST(JsonFields, MessagesStartWithWhereTheFieldIs) {
    const json step = json::parse(R"({"do": "tick", "count": -1})");
    const JsonFields f(step, "line.json: step 2 (tick)", 1024);
    try {
        (void)f.integer<int>("count", 0, 100000);
        ADD_FAILURE() << "a negative count was accepted";
    } catch (const FieldError& e) {
        EXPECT_STREQ(e.what(),
                     "line.json: step 2 (tick): field 'count' must be a whole number from 0 to 100000");
    }
    // A value that is no object is refused by the constructor, before a field is asked for.
    EXPECT_THROW((void)JsonFields(json::array(), "line.json", 1024), FieldError);
}

TEST(JsonFields, BodiesThatAreNotAnObject) {
    // The last body is well formed but for the byte FF, which cannot occur in UTF-8.
    for (const char* body : {"", "{", "[1, 2]", "42", "\"text\"", "{\"a\": 1} trailing", "{\"a\": \"\xFF\"}"})
        EXPECT_THROW((void)JsonFields::parse(body, 256), FieldError) << body;
    // Deep nesting is parsed without recursion and refused as not an object.
    EXPECT_THROW((void)JsonFields::parse(std::string(16 * 1024, '['), 256), FieldError);
}

TEST(JsonFields, CountsCharactersNotBytes) {
    const JsonFields f = JsonFields::parse("{\"t\": \"" + std::string(256, 'x') + "\"}", 256);
    EXPECT_EQ(f.text("t").size(), 256u);
    std::string arabic;
    for (int i = 0; i < 256; ++i) arabic += "ع";
    // The Arabic letter takes two bytes in UTF-8: 256 of them are 512 bytes and still pass a limit
    // of 256, while one more x makes 257 characters and fails.
    EXPECT_EQ(JsonFields::parse("{\"t\": \"" + arabic + "\"}", 256).text("t"), arabic);
    EXPECT_THROW((void)JsonFields::parse("{\"t\": \"" + arabic + "x\"}", 256).text("t"), FieldError);
}

// The one rule by which the scenario and the server turn JSON into a process variable's value.
TEST(JsonFields, ValuesTakeTheTypeAnAutomationLiteralHas) {
    // A whole number takes the first of I2, I4 and R8 that holds it: 32767 is I2, 32768 is I4,
    // 2147483648 is R8. An object with type and value names the type itself.
    const std::pair<const char*, Variant> rows[] = {
        {"true", Variant::boolean(true)},
        {"0", Variant::i2(0)},
        {"-32768", Variant::i2(-32768)},
        {"32767", Variant::i2(32767)},
        {"32768", Variant::i4(32768)},
        {"-32769", Variant::i4(-32769)},
        {"2147483647", Variant::i4(2147483647)},
        {"2147483648", Variant::r8(2147483648.0)},
        {"-2147483649", Variant::r8(-2147483649.0)},
        {"18446744073709551615", Variant::r8(18446744073709551615.0)},
        {"1.5", Variant::r8(1.5)},
        {"\"Füller\"", Variant::text("Füller")},
        {"null", Variant::null()},
        {R"({"type": "EMPTY", "value": 0})", Variant()},
        {R"({"type": "I4", "value": 5})", Variant::i4(5)},
        {R"({"type": "UI1", "value": 255})", Variant::ui1(255)},
        {R"({"type": "R4", "value": 0.5})", Variant::r4(0.5f)},
        {R"({"type": "BSTR", "value": "x"})", Variant::text("x")},
    };
    for (const auto& [text, want] : rows) {
        const Variant got = variantOf(json::parse(text), "v", 16);
        // The type is compared on its own, so a right number in the wrong type fails however ==
        // treats types.
        EXPECT_EQ(got.type(), want.type()) << text;
        EXPECT_EQ(got, want) << text;
    }
    // Nothing is clipped or converted to fit: 32768 is one above I2, 1e39 is beyond R4, and BOOL
    // does not take 1. The plain text has 20 characters against a limit of 16.
    for (const char* refused :
         {"[1]", R"({"type": "I2", "value": 32768})", R"({"type": "UI1", "value": -1})",
          R"({"type": "R4", "value": 1e39})", R"({"type": "BOOL", "value": 1})",
          R"({"type": "I8", "value": 1})", R"({"type": "I2"})", R"({"type": "I2", "value": 1, "extra": 2})",
          R"("seventeen characters")", R"({"type": "I2", "value": 18446744073709551615})"}) {
        EXPECT_THROW((void)variantOf(json::parse(refused), "v", 16), FieldError) << refused;
    }
}

}  // namespace
}  // namespace cab::host
