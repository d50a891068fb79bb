/*
 * Reads a scenario file into variables and a list of typed steps, or gives one message that says
 * where it went wrong. readScenario bounds and loads the bytes, parseScenario parses the JSON and
 * builds each step through parseStep, and checkOrder then walks the finished list. The helpers
 * throw FieldError, which parseScenario catches, so callers see only an empty optional and the
 * filled error. Step numbers in messages count from 1.
 */
#include "host/scenario.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "host/json_fields.h"
#include "platform/os/regular_file.h"

namespace cab::host {
namespace {

using nlohmann::json;

constexpr std::size_t MaxScenarioText = 1024;
// 16 x 1,048,576 = 16,777,216 bytes. The message in readScenario spells the size out, so the two
// have to change together.
constexpr std::uint64_t MaxScenarioBytes = 16u << 20;

// The names a `fail` step may use, matched exactly, capitals and umlauts included. A call missing
// here cannot be made to fail from a scenario. The search is linear, so the order matters only for
// how the list reads in the error message.
constexpr std::string_view PageCalls[] = {
    "ClassRegistry.CreateInstance",
    "ErrorLog.CloseMe",
    "ErrorLog.ErrMessage",
    "Font.Size",
    "Fußzeile.Height",
    "Fußzeile.Left",
    "Fußzeile.TasteAktiv",
    "Fußzeile.TasteBild",
    "Fußzeile.TasteEnabled",
    "Fußzeile.TasteFarbe",
    "Fußzeile.TasteFarbeAktuell",
    "Fußzeile.TasteTextNr",
    "Fußzeile.Top",
    "Fußzeile.Width",
    "Header.Height",
    "Header.Left",
    "Header.TestAnzeige",
    "Header.Top",
    "Header.Width",
    "MessageBox.Show",
    "RuntimeService.MapPath",
    "RuntimeService.OpenScreen",
    "RuntimeService.QueryState",
    "Timer.Enabled",
    "UserControl.BackColor",
    "UserControl.Height",
    "UserControl.Picture",
    "UserControl.Width",
    "UserControl.hDC",
    "UserControl.hWnd",
    "VWAlarmInfo.Draw",
    "VWAlarmInfo.NextTestStep",
    "VWAlarmInfo.Start",
    "VWAlarmInfo.TestMode",
    "VariableAccess.GetValue",
    "VariableAccess.SetValue",
    "Überschrift.Alignment",
    "Überschrift.Background",
    "Überschrift.Font",
    "Überschrift.FontClass",
    "Überschrift.Height",
    "Überschrift.Left",
    "Überschrift.Top",
    "Überschrift.Width",
};

std::string pageCallList() {
    std::string out;
    for (std::string_view call : PageCalls) out += (out.empty() ? "" : ", ") + std::string(call);
    return out;
}

// The fields are wrapped twice: first only to read "do", then with the step's name in the place,
// so that later errors read like "a.json: step 3 (tick)". Each branch hands noOthers() the fields
// it knows; a new field must be added to that list as well as read.
Step parseStep(const json& j, const std::string& where) {
    const std::string what = JsonFields(j, where, MaxScenarioText).text("do");
    const std::string at = where + " (" + what + ")";
    const JsonFields s(j, at, MaxScenarioText);
    // The comma operator runs the check for stray fields first and then returns the step on its
    // right.
    if (what == "create") return s.noOthers({"do"}), step::Create{};
    if (what == "show") return s.noOthers({"do"}), step::Show{};
    if (what == "paint") return s.noOthers({"do"}), step::Paint{};
    if (what == "terminate") return s.noOthers({"do"}), step::Terminate{};
    if (what == "tick") {
        s.noOthers({"do", "count"});
        return step::Tick{s.integer<int>("count", 0, 100000, 1)};
    }
    if (what == "set") {
        s.noOthers({"do", "variable", "value"});
        return step::Set{s.text("variable"), s.value("value")};
    }
    if (what == "alarm") {
        s.noOthers({"do", "group", "kind", "first", "second", "valid"});
        // The bounds are the full range of each field's type, so a number that is let through is
        // not cut when stored.
        return step::Alarm{s.integer<std::int16_t>("group", INT16_MIN, INT16_MAX),
                           s.integer<std::int16_t>("kind", INT16_MIN, INT16_MAX),
                           s.integer<std::int32_t>("first", INT32_MIN, INT32_MAX, 0),
                           s.integer<std::int32_t>("second", INT32_MIN, INT32_MAX, 0),
                           s.boolean("valid", true)};
    }
    if (what == "press") {
        s.noOthers({"do", "key"});
        return step::Press{s.integer<std::int16_t>("key", 1, 11)};
    }
    if (what == "resize") {
        s.noOthers({"do", "width", "height"});
        return step::Resize{static_cast<float>(s.number("width", 0, 1e6)),
                            static_cast<float>(s.number("height", 0, 1e6))};
    }
    if (what == "fail") {
        s.noOthers({"do", "call", "number", "times", "argument"});
        step::Fail fail{s.text("call"), s.integer<std::int32_t>("number", INT32_MIN, INT32_MAX),
                        s.integer<int>("times", -1, 1000000, -1), std::nullopt};
        if (fail.number == 0) throw FieldError(s.field("number") + " must not be 0");
        // Asked before the list is searched, to give the simpler message: "GetValue" is told the
        // form Component.Member, while "Variable.GetValue" has the form and is answered with the
        // list of calls.
        if (fail.call.find('.') == std::string::npos)
            throw FieldError(s.field("call") + " must read Component.Member");
        if (std::find(std::begin(PageCalls), std::end(PageCalls), fail.call) == std::end(PageCalls))
            throw FieldError(s.where() + ": the page never calls '" + fail.call +
                             "'; the calls it makes are " + pageCallList());
        // Without an argument in the file the field stays nullopt, which keeps "none given" apart
        // from an empty text.
        if (s.has("argument")) fail.argument = s.text("argument");
        return fail;
    }
    if (what == "event") {
        // Source and name are read before the check for stray fields, unlike in the other steps,
        // because they decide which fields are allowed: "key" is accepted for TasteClick and
        // refused for Highalarm. A new event needs its branch here and its name in the message at
        // the end.
        step::Event e;
        e.source = s.text("source");
        e.name = s.text("event");
        const bool withoutArguments =
            (e.source == "Header" && (e.name == "EreignisVorhanden" || e.name == "EreignisNichtVorhanden")) ||
            (e.source == "VWAlarmInfo" && (e.name == "GetParentInfo" || e.name == "EndOfTestMode"));
        if (withoutArguments) {
            s.noOthers({"do", "source", "event"});
        } else if (e.source == "Fußzeile" && e.name == "TasteClick") {
            s.noOthers({"do", "source", "event", "key"});
            e.key = s.integer<std::int16_t>("key", INT16_MIN, INT16_MAX);
        } else if (e.source == "Header" && e.name == "Highalarm") {
            s.noOthers({"do", "source", "event", "alarm", "machine"});
            e.alarm = s.integer<std::int16_t>("alarm", INT16_MIN, INT16_MAX);
            e.machine = s.integer<std::int16_t>("machine", INT16_MIN, INT16_MAX);
        } else if (e.source == "VWAlarmInfo" && e.name == "GetAlarmSymbol") {
            s.noOthers({"do", "source", "event", "symbol"});
            e.symbol = s.text("symbol");
        } else {
            throw FieldError(
                at + ": no event '" + e.name + "' of '" + e.source +
                "' (Fußzeile: TasteClick; Header: EreignisVorhanden, EreignisNichtVorhanden, Highalarm; "
                "VWAlarmInfo: GetParentInfo, GetAlarmSymbol, EndOfTestMode)");
        }
        return e;
    }
    throw FieldError(
        at + ": unknown step (create, show, tick, set, alarm, press, event, resize, paint, terminate, fail)");
}

// The order a page's life allows: nothing before create, nothing after terminate but a new create.
void checkOrder(const std::vector<Step>& steps, const std::string& file) {
    // Tracks whether a page exists at each point of the list. Tick, set, alarm and fail need none
    // and may stand anywhere, also before the first create. Create, terminate, create passes;
    // create, terminate, show is refused at step 3.
    bool alive = false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const bool create = std::holds_alternative<step::Create>(steps[i]);
        const bool needsPage =
            std::holds_alternative<step::Show>(steps[i]) || std::holds_alternative<step::Press>(steps[i]) ||
            std::holds_alternative<step::Event>(steps[i]) || std::holds_alternative<step::Resize>(steps[i]) ||
            std::holds_alternative<step::Paint>(steps[i]) ||
            std::holds_alternative<step::Terminate>(steps[i]);
        const std::string where = file + ": step " + std::to_string(i + 1) + " (" + stepName(steps[i]) + ")";
        if (create && alive) throw FieldError(where + ": the page exists already; terminate it first");
        if (needsPage && !alive) throw FieldError(where + ": there is no page; create it first");
        if (create) alive = true;
        if (std::holds_alternative<step::Terminate>(steps[i])) alive = false;
    }
}

// Where the parser stopped, as an editor counts it (lines from 1, columns in bytes from 1), and why.
std::string syntaxError(std::string_view text, const json::parse_error& e) {
    const std::size_t at = std::min<std::size_t>(e.byte == 0 ? 0 : e.byte - 1, text.size());
    const std::string_view before = text.substr(0, at);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t column = at - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    // The parser's own text leads with its position, counted its own way: keep only the reason.
    std::string why = e.what();
    // Cuts through the first ": " after the word "column ". If that word is absent, the outer
    // search starts at npos, finds nothing, and the text stays whole.
    if (const std::size_t p = why.find(": ", why.find("column ")); p != std::string::npos)
        why.erase(0, p + 2);
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": not valid JSON: " + why;
}

}  // namespace

std::span<const std::string_view> pageCalls() {
    // The span points at a constant array with static lifetime, so callers may keep it.
    return PageCalls;
}

std::string stepName(const Step& s) {
    // Indexed by the variant's position, so the names must stand in the order of Step's
    // alternatives; a new step type needs its name at the same place.
    static const char* names[] = {"create", "show",   "tick",  "set",       "alarm", "press",
                                  "event",  "resize", "paint", "terminate", "fail"};
    return names[s.index()];
}

std::optional<Scenario> parseScenario(std::string_view text, const std::filesystem::path& file,
                                      ScenarioError& error) {
    const std::string name = file.string();
    json j;
    // parse_error derives from json::exception, so its handler has to come first or the line and
    // column would be lost. The second one takes, for example, 1e999, and drops the bracketed
    // exception name before the reason.
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        error.message = name + ": " + syntaxError(text, e);
        return std::nullopt;
    } catch (const json::exception& e) {
        // A number beyond a double's range is no syntax error to the parser, but the file is no JSON.
        std::string why = e.what();
        if (const std::size_t p = why.find("] "); p != std::string::npos) why.erase(0, p + 2);
        error.message = name + ": not valid JSON: " + why;
        return std::nullopt;
    }
    try {
        const JsonFields top(j, name, MaxScenarioText);
        top.noOthers({"project", "variables", "steps"});
        Scenario s;
        if (top.has("project")) {
            std::filesystem::path p = top.text("project");
            // A relative project folder is taken from the scenario file's folder, not from the
            // working directory: "../line" in runs/a.json becomes runs/../line.
            s.project = p.is_absolute() ? p : file.parent_path() / p;
        }
        if (top.has("variables")) {
            const json& vars = top.raw("variables");
            if (!vars.is_object())
                throw FieldError(top.field("variables") + " must be an object of name: value");
            // nlohmann::json keeps an object's keys sorted, so the variables arrive in order of
            // name, not as written in the file; a name written twice has only its last value.
            for (const auto& [variable, value] : vars.items())
                s.variables.emplace_back(
                    variable,
                    variantOf(value, top.where() + ": variable '" + variable + "'", MaxScenarioText));
        }
        const json& steps = top.raw("steps");
        if (!steps.is_array()) throw FieldError(top.field("steps") + " must be a list");
        // Tested before the first step is parsed, so an oversized list is turned away without
        // building it.
        if (steps.size() > 100000) throw FieldError(name + ": more than 100000 steps");
        for (std::size_t i = 0; i < steps.size(); ++i)
            s.steps.push_back(parseStep(steps[i], name + ": step " + std::to_string(i + 1)));
        // Runs only when each step has parsed, so a bad field in step 9 is reported before a
        // misplaced step 2.
        checkOrder(s.steps, name);
        return s;
    } catch (const FieldError& e) {
        // Neither handler returns: both fall through to the nullopt below, and the half-built
        // scenario is dropped.
        error.message = e.what();
    } catch (const nlohmann::json::exception& e) {
        error.message = name + ": " + e.what();
    }
    return std::nullopt;
}

std::optional<Scenario> readScenario(const std::filesystem::path& file, ScenarioError& error) {
    os::ReadFailure why;
    const auto contents = os::readRegularFile(file.string(), MaxScenarioBytes, &why);
    // Only the size gets a message of its own; other reasons for a failed read share "cannot be
    // read". On success `file` goes along for the messages and for resolving the project folder.
    if (!contents) {
        error.message = file.string() + (why.kind == os::ReadFailure::Kind::TooLarge ? ": larger than 16 MiB"
                                                                                     : ": cannot be read");
        return std::nullopt;
    }
    return parseScenario(contents->bytes, file, error);
}

}  // namespace cab::host
