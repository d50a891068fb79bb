/*
 * Maps class ids to factories in one process-wide table and makes objects from it. Creation takes
 * a single route, tried in order: a failure injected by the probe, a factory registered here, the
 * resolver, then the system. The first route that applies gives the final result, so a factory
 * that fails does not pass the request on. Registration, revocation and clear() change the same
 * table that the lookups and both creation methods read.
 */
#include "platform/os/class_registry.h"

#include "platform/automation/probe.h"
#include "platform/automation/variant.h"
#include "platform/os/system_services.h"

namespace cab::os {

ClassRegistry& ClassRegistry::instance() {
    static ClassRegistry registry;
    return registry;
}

// Registering the same clsid again replaces both its name and its factory.
void ClassRegistry::registerFactory(const Guid& clsid, std::string progId, ClassFactoryFn factory) {
    classes_[clsid] = Entry{std::move(progId), std::move(factory)};
}

void ClassRegistry::revoke(const Guid& clsid) {
    classes_.erase(clsid);
}

void ClassRegistry::setResolver(ClassResolverFn resolver) {
    resolver_ = std::move(resolver);
}

void ClassRegistry::clear() {
    classes_.clear();
    resolver_ = nullptr;
}

// Own classes come first, compared exactly and with letter case; the system is asked only when
// none matches.
std::optional<Guid> ClassRegistry::clsidFromProgId(std::string_view progId) const {
    for (const auto& [clsid, entry] : classes_)
        if (entry.progId == progId) return clsid;
    return system::classOfProgId(progId);
}

// Knows own classes only; one registered without a name gives an empty string, not nullopt.
std::optional<std::string> ClassRegistry::progIdOf(const Guid& clsid) const {
    auto it = classes_.find(clsid);
    if (it == classes_.end()) return std::nullopt;
    return it->second.progId;
}

// Bypasses the probe as well, so this call is neither failed by injection nor recorded.
HResult ClassRegistry::createFromOwnFactory(const Guid& clsid, const Guid& iid, void** out) {
    if (!out) return hr::Pointer;
    *out = nullptr;
    auto it = classes_.find(clsid);
    return it == classes_.end() ? hr::ClassNotRegistered : it->second.factory(iid, out);
}

HResult ClassRegistry::createInstance(const Guid& clsid, const Guid& iid, void** out) {
    if (!out) return hr::Pointer;
    *out = nullptr;
    Probe& probe = Probe::instance();
    HResult result = hr::ClassNotRegistered;
    std::optional<std::int32_t> injected;
    if (probe.active()) {
        const Variant arg = Variant::text(clsid.toString());
        injected = probe.injectedFailure("ClassRegistry", "CreateInstance", &arg);
    }
    if (injected) {
        result = injectedResult(*injected);
    } else if (auto it = classes_.find(clsid); it != classes_.end()) {
        result = it->second.factory(iid, out);
    } else if (resolver_) {
        // A resolver that is set replaces the system lookup altogether, even when it returns a
        // failure.
        result = resolver_(clsid, iid, out);
    } else {
        result = system::createInstance(clsid, iid, out);
    }
    if (probe.recording()) {
        // Success codes are all recorded as 0; only failures keep their own code.
        CallRecord r{"ClassRegistry", "CreateInstance",
                     "method",        {{vt::Bstr, clsid.toString()}},
                     std::nullopt,    result.failed() ? result.code : 0};
        probe.record(r);
    }
    return result;
}

}  // namespace cab::os
