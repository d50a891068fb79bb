#include "host/scenario.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace cab::host {
namespace {

using nlohmann::json;

// Every call the page makes on the platform, by the name a fault rule gives it: a rule on any other
// call would never fire.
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

// A JSON whole number as a signed 64-bit one; nullopt for one above that range, which would wrap.
std::optional<std::int64_t> wholeNumber(const json& v) {
    if (!v.is_number_integer()) return std::nullopt;
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    return v.get<std::int64_t>();
}

// Raised while checking; caught at the top with the place where it happened.
struct Invalid {
    std::string message;
};

class Fields {
  public:
    Fields(const json& object, std::string where) : object_(object), where_(std::move(where)) {
        if (!object_.is_object()) throw Invalid{where_ + ": must be an object"};
    }

    // Refuses any field that was not read: a misspelt field is a mistake, not a default.
    void noOthers(std::initializer_list<const char*> known) const {
        std::set<std::string> names(known.begin(), known.end());
        for (const auto& [name, value] : object_.items())
            if (!names.count(name)) throw Invalid{where_ + ": unknown field '" + name + "'"};
    }

    [[nodiscard]] bool has(const char* name) const { return object_.contains(name); }

    template <class T>
    T integer(const char* name, std::int64_t low, std::int64_t high,
              std::optional<T> fallback = std::nullopt) const {
        if (!object_.contains(name)) {
            if (fallback) return *fallback;
            throw Invalid{where_ + ": field '" + name + "' is missing"};
        }
        const auto n = wholeNumber(object_.at(name));
        if (!n || *n < low || *n > high)
            throw Invalid{where_ + ": field '" + name + "' must be a whole number from " +
                          std::to_string(low) + " to " + std::to_string(high)};
        return static_cast<T>(*n);
    }

    [[nodiscard]] float number(const char* name, double low, double high) const {
        const json* v = find(name);
        if (!v->is_number() || v->get<double>() < low || v->get<double>() > high)
            throw Invalid{where_ + ": field '" + name + "' must be a number from " + std::to_string(low) +
                          " to " + std::to_string(high)};
        return static_cast<float>(v->get<double>());
    }

    [[nodiscard]] std::string text(const char* name,
                                   std::optional<std::string> fallback = std::nullopt) const {
        if (!object_.contains(name) && fallback) return *fallback;
        const json* v = find(name);
        if (!v->is_string() || v->get<std::string>().size() > 1024)
            throw Invalid{where_ + ": field '" + name + "' must be a text of at most 1024 bytes"};
        return v->get<std::string>();
    }

    [[nodiscard]] bool boolean(const char* name, bool fallback) const {
        if (!object_.contains(name)) return fallback;
        const json& v = object_.at(name);
        if (!v.is_boolean()) throw Invalid{where_ + ": field '" + name + "' must be true or false"};
        return v.get<bool>();
    }

    [[nodiscard]] const json& raw(const char* name) const { return *find(name); }
    [[nodiscard]] const std::string& where() const { return where_; }

  private:
    const json* find(const char* name) const {
        if (!object_.contains(name)) throw Invalid{where_ + ": field '" + name + "' is missing"};
        return &object_.at(name);
    }

    const json& object_;
    std::string where_;
};

// A process variable's value as the scenario writes it: a JSON number, text or truth value, or
// {"type": "I2", "value": ...} to give the automation type exactly.
Variant valueOf(const json& v, const std::string& where) {
    if (v.is_boolean()) return Variant::boolean(v.get<bool>());
    if (v.is_string()) {
        if (v.get<std::string>().size() > 1024) throw Invalid{where + ": the text is longer than 1024 bytes"};
        return Variant::text(v.get<std::string>());
    }
    if (v.is_number_integer()) {
        const auto n = wholeNumber(v);
        if (n && *n >= std::numeric_limits<std::int32_t>::min() &&
            *n <= std::numeric_limits<std::int32_t>::max())
            return *n >= -32768 && *n <= 32767 ? Variant::i2(static_cast<std::int16_t>(*n))
                                               : Variant::i4(static_cast<std::int32_t>(*n));
        // Beyond 32 bits the number is a double, as the runtime would hold it: never a wrapped one.
        return Variant::r8(v.is_number_unsigned() ? static_cast<double>(v.get<std::uint64_t>())
                                                  : static_cast<double>(*n));
    }
    if (v.is_number()) return Variant::r8(v.get<double>());
    if (v.is_null()) return Variant::null();
    if (v.is_object()) {
        Fields f(v, where);
        f.noOthers({"type", "value"});
        const std::string type = f.text("type");
        const json& value = f.raw("value");
        auto need = [&](bool ok) {
            if (!ok) throw Invalid{where + ": the value does not fit the type " + type};
        };
        if (type == "EMPTY") return Variant();
        if (type == "NULL") return Variant::null();
        if (type == "BSTR") return need(value.is_string()), Variant::text(value.get<std::string>());
        if (type == "BOOL") return need(value.is_boolean()), Variant::boolean(value.get<bool>());
        if (type == "R8") return need(value.is_number()), Variant::r8(value.get<double>());
        if (type == "R4") {
            need(value.is_number() && std::fabs(value.get<double>()) <= std::numeric_limits<float>::max());
            return Variant::r4(static_cast<float>(value.get<double>()));
        }
        auto whole = [&](std::int64_t low, std::int64_t high) {
            const auto n = wholeNumber(value);
            need(n && *n >= low && *n <= high);
            return *n;
        };
        if (type == "I2") return Variant::i2(static_cast<std::int16_t>(whole(-32768, 32767)));
        if (type == "I4") return Variant::i4(static_cast<std::int32_t>(whole(INT32_MIN, INT32_MAX)));
        if (type == "UI1") return Variant::ui1(static_cast<std::uint8_t>(whole(0, 255)));
        throw Invalid{where + ": unknown type '" + type + "' (EMPTY, NULL, I2, I4, UI1, BOOL, R4, R8, BSTR)"};
    }
    throw Invalid{where + ": a value must be a number, a text, true or false, null or {\"type\", \"value\"}"};
}

Step parseStep(const json& j, const std::string& where) {
    Fields f(j, where);
    const std::string what = f.text("do");
    const std::string at = where + " (" + what + ")";
    Fields s(j, at);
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
        return step::Set{s.text("variable"), valueOf(s.raw("value"), at + ": field 'value'")};
    }
    if (what == "alarm") {
        s.noOthers({"do", "group", "kind", "first", "second", "valid"});
        return step::Alarm{
            s.integer<std::int16_t>("group", -32768, 32767), s.integer<std::int16_t>("kind", -32768, 32767),
            s.integer<std::int32_t>("first", INT32_MIN, INT32_MAX, 0),
            s.integer<std::int32_t>("second", INT32_MIN, INT32_MAX, 0), s.boolean("valid", true)};
    }
    if (what == "press") {
        s.noOthers({"do", "key"});
        return step::Press{s.integer<std::int16_t>("key", 1, 11)};
    }
    if (what == "resize") {
        s.noOthers({"do", "width", "height"});
        return step::Resize{s.number("width", 0, 1e6), s.number("height", 0, 1e6)};
    }
    if (what == "fail") {
        s.noOthers({"do", "call", "number", "times", "argument"});
        step::Fail fail{s.text("call"), s.integer<std::int32_t>("number", INT32_MIN, INT32_MAX),
                        s.integer<int>("times", -1, 1000000, -1), std::nullopt};
        if (fail.number == 0) throw Invalid{at + ": field 'number' must not be 0"};
        if (fail.call.find('.') == std::string::npos)
            throw Invalid{at + ": field 'call' must read Component.Member"};
        if (std::find(std::begin(PageCalls), std::end(PageCalls), fail.call) == std::end(PageCalls))
            throw Invalid{at + ": the page never calls '" + fail.call + "'; the calls it makes are " +
                          pageCallList()};
        if (s.has("argument")) fail.argument = s.text("argument");
        return fail;
    }
    if (what == "event") {
        step::Event e;
        e.source = s.text("source");
        e.name = s.text("event");
        if (e.source == "Fußzeile" && e.name == "TasteClick") {
            s.noOthers({"do", "source", "event", "key"});
            e.key = s.integer<std::int16_t>("key", -32768, 32767);
        } else if (e.source == "Header" &&
                   (e.name == "EreignisVorhanden" || e.name == "EreignisNichtVorhanden")) {
            s.noOthers({"do", "source", "event"});
        } else if (e.source == "Header" && e.name == "Highalarm") {
            s.noOthers({"do", "source", "event", "alarm", "machine"});
            e.alarm = s.integer<std::int16_t>("alarm", -32768, 32767);
            e.machine = s.integer<std::int16_t>("machine", -32768, 32767);
        } else if (e.source == "VWAlarmInfo" && (e.name == "GetParentInfo" || e.name == "EndOfTestMode")) {
            s.noOthers({"do", "source", "event"});
        } else if (e.source == "VWAlarmInfo" && e.name == "GetAlarmSymbol") {
            s.noOthers({"do", "source", "event", "symbol"});
            e.symbol = s.text("symbol");
        } else {
            throw Invalid{
                at + ": no event '" + e.name + "' of '" + e.source +
                "' (Fußzeile: TasteClick; Header: EreignisVorhanden, EreignisNichtVorhanden, Highalarm; "
                "VWAlarmInfo: GetParentInfo, GetAlarmSymbol, EndOfTestMode)"};
        }
        return e;
    }
    throw Invalid{
        at + ": unknown step (create, show, tick, set, alarm, press, event, resize, paint, terminate, fail)"};
}

// The order a page's life allows: nothing before create, nothing after terminate but a new create.
void checkOrder(const std::vector<Step>& steps, const std::string& file) {
    bool alive = false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const bool create = std::holds_alternative<step::Create>(steps[i]);
        const bool needsPage =
            std::holds_alternative<step::Show>(steps[i]) || std::holds_alternative<step::Press>(steps[i]) ||
            std::holds_alternative<step::Event>(steps[i]) || std::holds_alternative<step::Resize>(steps[i]) ||
            std::holds_alternative<step::Paint>(steps[i]) ||
            std::holds_alternative<step::Terminate>(steps[i]);
        const std::string where = file + ": step " + std::to_string(i + 1) + " (" + stepName(steps[i]) + ")";
        if (create && alive) throw Invalid{where + ": the page exists already; terminate it first"};
        if (needsPage && !alive) throw Invalid{where + ": there is no page; create it first"};
        if (create) alive = true;
        if (std::holds_alternative<step::Terminate>(steps[i])) alive = false;
    }
}

}  // namespace

std::span<const std::string_view> pageCalls() {
    return PageCalls;
}

std::string stepName(const Step& s) {
    static const char* names[] = {"create", "show",   "tick",  "set",       "alarm", "press",
                                  "event",  "resize", "paint", "terminate", "fail"};
    return names[s.index()];
}

std::optional<Scenario> parseScenario(std::string_view text, const std::filesystem::path& file,
                                      ScenarioError& error) {
    const std::string name = file.string();
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error.message = name + ": not valid JSON";
        return std::nullopt;
    }
    try {
        Fields top(j, name);
        top.noOthers({"project", "variables", "steps"});
        Scenario s;
        if (top.has("project")) {
            std::filesystem::path p = top.text("project");
            s.project = p.is_absolute() ? p : file.parent_path() / p;
        }
        if (top.has("variables")) {
            const json& vars = top.raw("variables");
            if (!vars.is_object())
                throw Invalid{name + ": field 'variables' must be an object of name: value"};
            for (const auto& [variable, value] : vars.items())
                s.variables.emplace_back(variable, valueOf(value, name + ": variable '" + variable + "'"));
        }
        const json& steps = top.raw("steps");
        if (!steps.is_array()) throw Invalid{name + ": field 'steps' must be a list"};
        if (steps.size() > 100000) throw Invalid{name + ": more than 100000 steps"};
        for (std::size_t i = 0; i < steps.size(); ++i)
            s.steps.push_back(parseStep(steps[i], name + ": step " + std::to_string(i + 1)));
        checkOrder(s.steps, name);
        return s;
    } catch (const Invalid& e) {
        error.message = e.message;
    } catch (const nlohmann::json::exception& e) {
        error.message = name + ": " + e.what();
    }
    return std::nullopt;
}

std::optional<Scenario> readScenario(const std::filesystem::path& file, ScenarioError& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error.message = file.string() + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (bytes.str().size() > (16u << 20)) {
        error.message = file.string() + ": larger than 16 MiB";
        return std::nullopt;
    }
    return parseScenario(bytes.str(), file, error);
}

}  // namespace cab::host
