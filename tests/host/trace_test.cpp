/*
 * Checks the two written forms of a trace, JSON and plain text, where each record becomes one
 * line. Tables of records are passed to traceJson and traceText and compared with the exact
 * string, so the order of the fields and the spacing are part of what is checked. A TraceWriter on
 * a string stream covers the lines that are not made from a TraceRecord: notes, message boxes,
 * reports and steps. For the hand-written JSON the nlohmann library is the reference, with the
 * same fields given to both.
 */
#include "host/trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

namespace cab::host {
namespace {

using nlohmann::ordered_json;

// The -1 keeps the JSON on one line. The replace handler puts U+FFFD in place of ill-formed UTF-8;
// with the default handler dump would throw on such bytes, and there would be nothing to compare
// the writer's line with.
std::string dumped(const ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

RecordedArg arg(const Variant& v) {
    return recordArg(v);
}

TEST(TraceJson, EveryKindIsOneLineWithItsFieldsAndTypedValues) {
    // The by-reference variants in the table take the addresses of these two, so they are declared
    // ahead of it and live as long as it does.
    std::string name = "Orm_Cabinet";
    std::int32_t window = 131088;
    // The rows also pin down which fields are left out: a call without a result has no "result", a
    // result of 0 has no "failure", and a picture that failed has neither size nor type. A null
    // object is different from no result: it is written with its type and the value null.
    struct Row {
        TraceRecord record;
        const char* json;
    } rows[] = {
        {CallRecord{"Fußzeile", "TasteFarbe", "put", {arg(Variant::ui1(4)), arg(Variant::i4(255))}, {}, 0},
         R"({"call":"Fußzeile.TasteFarbe","kind":"put","args":[{"type":"VT_UI1","value":4},{"type":"VT_I4","value":255}]})"},
        {CallRecord{"VariableAccess",
                    "GetValue",
                    "method",
                    {arg(Variant::text("parameter<.aufloesung>"))},
                    arg(Variant::boolean(true)),
                    0},
         R"({"call":"VariableAccess.GetValue","kind":"method","args":[{"type":"VT_BSTR","value":"parameter<.aufloesung>"}],"result":{"type":"VT_BOOL","value":true}})"},
        {CallRecord{"Fußzeile", "Height", "put", {arg(Variant::r4(949.21875f))}, {}, -2147467259},
         R"({"call":"Fußzeile.Height","kind":"put","args":[{"type":"VT_R4","value":949.21875}],"failure":-2147467259})"},
        {CallRecord{"Überschrift", "Font", "get", {}, arg(Variant::dispatch(nullptr)), 0},
         R"({"call":"Überschrift.Font","kind":"get","args":[],"result":{"type":"VT_DISPATCH","value":null}})"},
        {CallRecord{
             "X", "Y", "method", {arg(Variant()), arg(Variant::null()), arg(Variant::r8(-0.5))}, {}, 0},
         R"({"call":"X.Y","kind":"method","args":[{"type":"VT_EMPTY","value":null},{"type":"VT_NULL","value":null},{"type":"VT_R8","value":-0.5}]})"},
        {CallbackRecord{
             "VWAlarmInfo", "GetParentInfo", {arg(Variant::refI4(&window)), arg(Variant::refText(&name))}},
         R"({"callback":"VWAlarmInfo.GetParentInfo","args":[{"type":"VT_I4|VT_BYREF","value":131088},{"type":"VT_BSTR|VT_BYREF","value":"Orm_Cabinet"}]})"},
        {ProfileRecord{"a/b.ini", "Machine1", "F4", "  ", 255, 4, "TRUE"},
         R"({"profile":{"file":"a/b.ini","section":"Machine1","key":"F4","default":"  ","size":255,"count":4,"text":"TRUE"}})"},
        {PictureRecord{"a/b.bmp", 0, 33867, 27093, 1},
         R"({"picture":{"file":"a/b.bmp","result":0,"width":33867,"height":27093,"type":1}})"},
        {PictureRecord{"a/gone.bmp", -2147024894, 0, 0, 0},
         R"({"picture":{"file":"a/gone.bmp","result":-2147024894}})"},
        {CallRecord{
             "MessageBox",
             "Show",
             "method",
             {arg(Variant::text("Picture 'x' can not be loaded !")), arg(Variant::i4(0)), arg(Variant())},
             {},
             0},
         R"({"call":"MessageBox.Show","kind":"method","args":[{"type":"VT_BSTR","value":"Picture 'x' can not be loaded !"},{"type":"VT_I4","value":0},{"type":"VT_EMPTY","value":null}]})"},
        {ReleaseRecord{"ErrorLog", 0}, R"({"release":{"object":"ErrorLog","left":0}})"},
    };
    for (const Row& row : rows) EXPECT_EQ(traceJson(row.record), row.json);
}

TEST(TraceJson, ASingleIsWrittenWithTheDigitsThatGiveItBackExactly) {
    // The values lie at the edges of a single: the largest, the smallest normal one, one with no
    // exact binary form (0.1) and one past the 24 bits of precision, where -16777217 is already
    // rounded to -16777216 by the compiler's float literal.
    for (const float f : {0.1f, 0.5859375f, 1e-7f, 3.4028235e38f, -16777217.0f, 1.17549435e-38f}) {
        const std::string line =
            traceJson(CallRecord{"A", "B", "put", {arg(Variant::r4(f))}, std::nullopt, 0});
        const auto j = nlohmann::json::parse(line);
        ASSERT_TRUE(j["args"][0]["value"].is_number()) << line;
        // The number is read as a double and then narrowed, as a reader of the trace would do it.
        // Too few digits would end on a neighbouring float and fail the exact comparison.
        EXPECT_EQ(static_cast<float>(j["args"][0]["value"].get<double>()), f) << line;
    }
}

TEST(TraceJson, AValueJsonHasNoNumberForIsItsText) {
    const std::string line = traceJson(CallRecord{
        "A", "B", "put", {arg(Variant::r8(std::numeric_limits<double>::infinity()))}, std::nullopt, 0});
    // JSON has no literal for infinity, so the value becomes a string while the type still says
    // VT_R8. A reader has to expect text under a numeric type.
    EXPECT_EQ(line, R"({"call":"A.B","kind":"put","args":[{"type":"VT_R8","value":"inf"}]})");
}

// The lines are written directly; what they must equal is what the JSON library makes of the same
// fields, down to the escapes and the replacement of ill-formed bytes.
TEST(TraceJson, TextsAndNumbersAreWrittenByteForByteAsTheJsonLibraryWritesThem) {
    // The seed is constant and the sequence of std::mt19937 is laid down by the standard, so a
    // failing text comes up again at the same turn of the loop.
    std::mt19937 random(20240611);
    // Whole characters, escapes, and bytes that are no UTF-8 or only part of it.
    const std::vector<std::string> pieces = {"a",
                                             "Z",
                                             "\"",
                                             "\\",
                                             "/",
                                             "\t",
                                             "\n",
                                             "\r",
                                             "\b",
                                             "\f",
                                             "\x01",
                                             "\x1f",
                                             "\x7f",
                                             " ",
                                             "ß",
                                             "€",
                                             "😀",
                                             "\xC3",
                                             "\xE2\x82",
                                             "\xF0\x9F\x98",
                                             "\xED\xA0\x80",
                                             "\xC0\xAF",
                                             "\xFF",
                                             std::string(1, '\0')};
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        // Gives 0 to 7 pieces, so the empty text is among the cases.
        const int length = static_cast<int>(random() % 8);
        // None of the pieces begins with a UTF-8 continuation byte, so a cut-off character is
        // never completed by its neighbour. It stands before another piece or at the very end of
        // the text, and the writer must replace it the same way as the library in both places.
        for (int k = 0; k < length; ++k) text += pieces[random() % pieces.size()];
        std::ostringstream out;
        TraceWriter writer(TraceFormat::Json, out);
        writer.note(text);
        writer.messageBox(text);
        errlog::Report report;
        // Every third number is a whole one in the range of 32 signed bits, negative ones
        // included. The others are a 32-bit number times a power of two from 2^-40 to 2^39, which
        // gives fractions as well as values far beyond 32 bits.
        report.number = i % 3 == 0
                            ? static_cast<double>(static_cast<std::int32_t>(random()))
                            : std::ldexp(static_cast<double>(random()), static_cast<int>(random() % 80) - 40);
        report.description = text;
        report.source = text;
        report.procedure = "Timer_Timer";
        report.first = (i % 2) == 0;
        writer.report(report);
        // ordered_json keeps the fields in the order they are listed here, while the plain json
        // type would sort them by name. Changing the order in the writer means changing it here
        // too.
        const std::string expected = dumped(ordered_json{{"note", text}}) + "\n" +
                                     dumped(ordered_json{{"messageBox", text}}) + "\n" +
                                     dumped(ordered_json{{"report",
                                                          {{"number", report.number},
                                                           {"description", text},
                                                           {"source", text},
                                                           {"procedure", report.procedure},
                                                           {"first", report.first}}}}) +
                                     "\n";
        // The text may hold control characters and broken bytes, so the message gives its length
        // instead. The assertion ends the test at the first difference, as thousands more could
        // follow.
        ASSERT_EQ(out.str(), expected) << "text of " << text.size() << " bytes, number " << report.number;
    }
}

TEST(TraceJson, AStepNamesItsPageOnlyWhenTheScenarioDoes) {
    std::ostringstream out;
    TraceWriter writer(TraceFormat::Json, out);
    // Without a page number the field is left out altogether; it is not written as null.
    writer.step(3, "show", std::nullopt);
    writer.step(4, "show", 2);
    EXPECT_EQ(out.str(), "{\"step\":3,\"do\":\"show\"}\n{\"step\":4,\"do\":\"show\",\"page\":2}\n");
}

TEST(TraceText, EveryKindIsOneLineOfText) {
    std::string name = "Orm_Cabinet";
    std::int32_t window = 131088;
    // In the text form an argument is its value, a colon and its type, with strings in quotes. A
    // failure is appended in brackets, and for a picture it takes the place of the size and the
    // type.
    struct Row {
        TraceRecord record;
        const char* text;
    } rows[] = {
        {CallRecord{"Fußzeile", "TasteFarbe", "put", {arg(Variant::ui1(4)), arg(Variant::i4(255))}, {}, 5},
         "Fußzeile.TasteFarbe(put) 4:VT_UI1, 255:VT_I4 [failed 5]"},
        {CallbackRecord{
             "VWAlarmInfo", "GetParentInfo", {arg(Variant::refI4(&window)), arg(Variant::refText(&name))}},
         R"(VWAlarmInfo.GetParentInfo(callback) 131088:VT_I4|VT_BYREF, "Orm_Cabinet":VT_BSTR|VT_BYREF)"},
        {ProfileRecord{"a/b.ini", "Machine1", "F4", "  ", 255, 4, "TRUE"},
         R"(profile "a/b.ini" [Machine1] "F4" default "  " size 255 -> 4 "TRUE")"},
        {PictureRecord{"a/b.bmp", 0, 635, 635, 1}, R"(picture "a/b.bmp" -> 635 x 635 HIMETRIC, type 1)"},
        {PictureRecord{"a/b.bmp", 481, 0, 0, 0}, R"(picture "a/b.bmp" [failed 481])"},
        {ReleaseRecord{"Fußzeile", 1}, "release Fußzeile, 1 left"},
    };
    for (const Row& row : rows) EXPECT_EQ(traceText(row.record), row.text);
}

}  // namespace
}  // namespace cab::host
