#include "host/trace.h"

#include <nlohmann/json.hpp>

#include "platform/automation/vartype.h"

namespace cab::host {
namespace {

nlohmann::ordered_json argJson(const RecordedArg& a) {
    return {{"type", varTypeName(a.type)}, {"value", a.value}};
}

}  // namespace

std::string traceText(const CallRecord& r) {
    return r.toString();
}

std::string traceJson(const CallRecord& r) {
    nlohmann::ordered_json j;
    j["call"] = r.component + "." + r.member;
    j["kind"] = r.kind;
    j["args"] = nlohmann::ordered_json::array();
    for (const auto& a : r.args) j["args"].push_back(argJson(a));
    if (r.result) j["result"] = argJson(*r.result);
    if (r.failure) j["failure"] = r.failure;
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string reportJson(const errlog::Report& r) {
    nlohmann::ordered_json j{{"report",
                              {{"number", r.number},
                               {"description", r.description},
                               {"source", r.source},
                               {"procedure", r.procedure},
                               {"first", r.first}}}};
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace cab::host
