#include "platform/framework/events.h"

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

void setUncontainedFailureHandler(
    std::function<void(const std::string&, std::int32_t, const std::string&)> handler) {
    uncontained() = std::move(handler);
}

HResult EventConnections::advise(Ref<Dispatch> sink, std::uint32_t& cookie) {
    if (!sink) return hr::Pointer;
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

void EventConnections::raise(DispId id, std::initializer_list<Variant> args) {
    std::array<Variant, 8> natural;
    std::size_t n = 0;
    for (const Variant& a : args) natural[n++] = a;
    raise(id, std::span<Variant>(natural.data(), n));
}

void EventConnections::raise(DispId id, std::span<Variant> naturalArgs) {
    std::array<Variant, 8> wire;
    const std::size_t n = std::min<std::size_t>(naturalArgs.size(), wire.size());
    for (std::size_t i = 0; i < n; ++i) wire[n - 1 - i] = naturalArgs[i];
    // A sink may unadvise while we call it.
    auto sinks = sinks_;
    for (auto& [cookie, sink] : sinks) {
        (void)sink->invoke(id, InvokeKind::Method, std::span<Variant>(wire.data(), n), nullptr, nullptr);
    }
    // By-reference answers are already in the caller's storage; copy back by-value ones the sink filled.
    for (std::size_t i = 0; i < n; ++i) naturalArgs[i] = wire[n - 1 - i];
}

EventSink::EventSink(std::string sourceName, std::vector<std::pair<DispId, Handler>> handlers)
    : sourceName_(std::move(sourceName)), handlers_(std::move(handlers)) {}

HResult EventSink::idOfName(std::string_view, DispId&) {
    return hr::UnknownName;
}

HResult EventSink::invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant*, ExcepInfo*) {
    if (kind != InvokeKind::Method) return hr::MemberNotFound;
    for (auto& [eventId, handler] : handlers_) {
        if (eventId != id) continue;
        try {
            handler(Arguments(args, false));
        } catch (const Failure& f) {
            reportUncontained(sourceName_ + " event " + std::to_string(id), f.number, f.description);
        } catch (const DispatchError& e) {
            reportUncontained(sourceName_ + " event " + std::to_string(id), e.hr.code, e.description);
        } catch (const std::exception& e) {
            reportUncontained(sourceName_ + " event " + std::to_string(id), 0, e.what());
        }
        return hr::Ok;
    }
    return hr::Ok;  // an event nobody handles is no failure
}

}  // namespace cab::fw
