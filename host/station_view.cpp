/*
 * Builds one JSON object from the borrowed parts of a station, reading them and changing none.
 * stationView takes the plain fields itself and leaves the lists of variables, alarms and counts
 * to the helpers above it. What is absent, such as the page, its error or a message box, is
 * written as null, so the same keys are present in every view.
 */
#include "host/station_view.h"

#include <algorithm>

#include "host/page_view.h"

namespace cab::host {
namespace {

using nlohmann::json;

constexpr const char* PageNameVariable = "Ch-1.intern<.ocxname>";

json variablesJson(const rt::SimulatedRuntime& runtime) {
    json variables = json::array();
    for (const auto& [name, value] : runtime.variables())
        variables.push_back(
            {{"name", name}, {"type", variableTypeName(value.type())}, {"value", variableValue(value)}});
    return variables;
}

// Only alarms of the Machine group carry a key; the others get 0.
json alarmsJson(const AlarmList& list) {
    json alarms = json::array();
    for (const Alarm& a : list.alarms())
        alarms.push_back({{"id", a.id},
                          {"machine", a.machine},
                          {"group", groupName(a.group)},
                          {"severity", severityName(a.severity)},
                          {"symbol", a.symbol},
                          {"text", a.text},
                          {"key", a.group == AlarmGroup::Machine ? keyOfMachine(a.machine) : 0}});
    return alarms;
}

// What the statistics answer for every pair the list counts, and for every overridden one.
json countsJson(const AlarmList& list) {
    // A copy, so the overridden pairs can be added without touching the list's own; a pair both
    // counted and overridden is still listed once.
    auto pairs = AlarmList::countedPairs();
    for (const auto& [key, counts] : list.overrides())
        if (std::find(pairs.begin(), pairs.end(), key) == pairs.end()) pairs.push_back(key);
    json counts = json::array();
    for (const auto& [group, kind] : pairs) {
        // Where the list has no answer the pair still appears, with zeros and `valid` false.
        const auto c = list.counts(group, kind);
        counts.push_back({{"group", group},
                          {"kind", kind},
                          {"first", c ? c->first : 0},
                          {"second", c ? c->second : 0},
                          {"valid", c ? c->valid : false},
                          {"overridden", list.overrides().count({group, kind}) != 0}});
    }
    return counts;
}

}  // namespace

json stationView(const StationParts& s) {
    json v;
    v["language"] = s.language;
    v["clock"] = s.steppedClock ? "stepped" : "real";
    // Plain strings in braces make a JSON array. These are the codes knownLanguage accepts, so the
    // two lists change together.
    v["languages"] = {"en", "de", "ar"};
    v["texts"] = s.texts.size();
    v["page"] = s.page ? pageView(*s.page, s.texts, s.pageRightToLeft) : json(nullptr);
    v["pageError"] = s.pageError.empty() ? json(nullptr) : json(s.pageError);
    const auto name = s.runtime.value(PageNameVariable);
    // A variable that is missing or holds something other than text gives null.
    v["pageName"] = name && name->baseType() == vt::Bstr ? json(name->text()) : json(nullptr);
    v["messageBox"] =
        s.messageBox ? json{{"id", s.messageBox->id}, {"text", s.messageBox->text}} : json(nullptr);
    v["variables"] = variablesJson(s.runtime);
    v["alarms"] = alarmsJson(s.alarms);
    v["counts"] = countsJson(s.alarms);
    v["logs"] = {{"writes", s.logs.writes.list()},
                 {"screens", s.logs.screens.list()},
                 {"reports", s.logs.reports.list()},
                 {"messageBoxes", s.logs.messageBoxes.list()},
                 {"events", s.logs.events.list()}};
    return v;
}

}  // namespace cab::host
