/*
 * Carries a control's events to the page code that handles them. EventConnections keeps the
 * advised sinks, and raise invokes them one after another with the event's id. At the other end an
 * EventSink runs the handler listed for that id, and a failure it catches there goes to
 * reportUncontained while the control still gets hr::Ok. The function that receives such failures
 * is shared by all sinks.
 */
#include "platform/framework/events.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/automation/failure.h"
#include "platform/automation/probe.h"

namespace cab::fw {
namespace {
std::function<void(const std::string&, std::int32_t, const std::string&)>& uncontained() {
    static std::function<void(const std::string&, std::int32_t, const std::string&)> h;
    return h;
}

void reportUncontained(const std::string& where, std::int32_t number, const std::string& description) {
    // The probe's record comes in addition to the handler or standard error, not in place of them.
    if (Probe::instance().recording())
        Probe::instance().record(
            CallRecord{"Page", "UncontainedFailure", "event", {{vt::Bstr, where}}, std::nullopt, number});
    if (uncontained()) {
        uncontained()(where, number, description);
    } else {
        std::fprintf(stderr, "[page] failure %d (%s) left %s\n", number, description.c_str(), where.c_str());
    }
}
}  // namespace

// An empty function brings back the default output to standard error.
void setUncontainedFailureHandler(
    std::function<void(const std::string&, std::int32_t, const std::string&)> handler) {
    uncontained() = std::move(handler);
}

HResult EventConnections::advise(Ref<Dispatch> sink, std::uint32_t& cookie) {
    if (!sink) return hr::Pointer;
    // Cookies count up from 1 and unadvise does not free them for reuse, so a stale cookie does
    // not remove a newer sink.
    cookie = nextCookie_++;
    sinks_.emplace_back(cookie, std::move(sink));
    return hr::Ok;
}

HResult EventConnections::unadvise(std::uint32_t cookie) {
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
        if (it->first == cookie) {
            sinks_.erase(it);
            return hr::Ok;
        }
    }
    return hr::InvalidArg;
}

// Arguments travel last first: (a, b, c) goes out as c, b, a and is turned back afterwards. The
// sinks share one array, so a later sink sees what an earlier one wrote into it.
HResult EventConnections::raise(DispId id, std::span<Variant> naturalArgs) {
    if (naturalArgs.size() > MaxEventArguments) return hr::BadParamCount;
    const std::size_t n = naturalArgs.size();
    std::array<Variant, MaxEventArguments> wire;
    std::reverse_copy(naturalArgs.begin(), naturalArgs.end(), wire.begin());
    // A sink may unadvise while we call it.
    auto sinks = sinks_;
    // The copy fixes who gets this event: a sink removed midway is still called, one added midway
    // waits for the next event.
    for (auto& [cookie, sink] : sinks) {
        (void)sink->invoke(id, InvokeKind::Method, std::span<Variant>(wire.data(), n), nullptr, nullptr);
    }
    // By-reference answers are already in the caller's storage; copy back by-value ones the sink filled.
    std::reverse_copy(wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(n), naturalArgs.begin());
    return hr::Ok;
}

EventSink::EventSink(std::string sourceName, std::vector<std::pair<DispId, Handler>> handlers)
    : sourceName_(std::move(sourceName)), handlers_(std::move(handlers)) {}

HResult EventSink::idOfName(std::string_view, DispId&) {
    return hr::UnknownName;
}

HResult EventSink::invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant*, ExcepInfo*) {
    if (kind != InvokeKind::Method) return hr::MemberNotFound;
    for (auto& [eventId, handler] : handlers_) {
        // The first entry with the id wins; a second one for the same id is not reached.
        if (eventId != id) continue;
        try {
            handler(Arguments(args, false));
        } catch (const Failure& f) {
            reportUncontained(sourceName_ + " event " + std::to_string(id), f.number, f.description);
        } catch (const DispatchError& e) {
            reportUncontained(sourceName_ + " event " + std::to_string(id), e.hr.code, e.description);
        } catch (const std::exception& e) {
            // A standard exception carries no failure number, so 0 is reported.
            reportUncontained(sourceName_ + " event " + std::to_string(id), 0, e.what());
        }
        return hr::Ok;
    }
    return hr::Ok;  // an event nobody handles is no failure
}

}  // namespace cab::fw
