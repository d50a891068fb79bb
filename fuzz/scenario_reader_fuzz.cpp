// The scenario reader on any text: it refuses it with the file named, or gives back a scenario whose
// every step is within the ranges the format sets and in an order a page's life allows.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "host/scenario.h"

namespace {

using namespace cab::host;

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "scenario_reader_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ScenarioError error;
    const auto scenario = parseScenario(text, "fuzz/line.json", error);
    if (!scenario) {
        // The name passed to parseScenario has to open the message, so the two literals must stay
        // the same.
        check(error.message.starts_with("fuzz/line.json"), "a refusal does not name the file");
        return 0;
    }
    check(scenario->steps.size() <= 100000, "more steps than the format allows");
    // Follows whether a page exists after each step. Create, terminate, create is a valid order,
    // while a second create or terminate in a row is not. A scenario may end with its page still
    // there, as nothing is checked after the loop.
    bool alive = false;
    for (const Step& s : scenario->steps) {
        check(!stepName(s).empty(), "a step without a name");
        if (std::holds_alternative<step::Create>(s)) {
            check(!alive, "a page created twice");
            alive = true;
            continue;
        }
        if (std::holds_alternative<step::Terminate>(s)) {
            check(alive, "a page terminated that is not there");
            alive = false;
            continue;
        }
        // A step kind that needs a page belongs in this list. Ticks and failures are left out on
        // purpose of the check: they may come before the first create or after a terminate.
        if (std::holds_alternative<step::Show>(s) || std::holds_alternative<step::Press>(s) ||
            std::holds_alternative<step::Event>(s) || std::holds_alternative<step::Resize>(s) ||
            std::holds_alternative<step::Paint>(s))
            check(alive, "a step on a page that is not there");
        if (const auto* t = std::get_if<step::Tick>(&s))
            check(t->count >= 0 && t->count <= 100000, "a tick count");
        if (const auto* p = std::get_if<step::Press>(&s)) check(p->key >= 1 && p->key <= 11, "a key number");
        if (const auto* r = std::get_if<step::Resize>(&s))
            check(r->width >= 0 && r->width <= 1e6 && r->height >= 0 && r->height <= 1e6, "a size");
        // The count of times may be -1 or 0 as well as positive, but nothing below -1.
        if (const auto* f = std::get_if<step::Fail>(&s)) {
            check(f->number != 0, "a failure numbered 0");
            check(f->times >= -1 && f->times <= 1000000, "a failure's count");
            // Held in a variable so that begin and end belong to the same list, even if each call
            // of pageCalls returns a new one.
            const auto calls = pageCalls();
            check(std::find(calls.begin(), calls.end(), f->call) != calls.end(),
                  "a call the page never makes");
        }
    }
    return 0;
}
