#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/guid.h"
#include "platform/automation/hresult.h"
#include "platform/automation/unknown.h"

namespace cab::os {

// Makes one new object and hands it out as interface `iid`, add-ref'ed for the caller.
using ClassFactoryFn = std::function<HResult(const Guid& iid, void** out)>;

// Resolves a class that no in-process factory serves (a library named in the registry file).
using ClassResolverFn = std::function<HResult(const Guid& clsid, const Guid& iid, void** out)>;

// Class identity to factory: how the page creates the runtime objects, the error log and its own
// children, as it does through the system's class registry on a station.
class ClassRegistry {
  public:
    static ClassRegistry& instance();

    // Serves `clsid` (and `progId`, when given) from a factory of this process.
    void registerFactory(const Guid& clsid, std::string progId, ClassFactoryFn factory);
    void revoke(const Guid& clsid);
    void setResolver(ClassResolverFn resolver);
    void clear();

    [[nodiscard]] std::optional<Guid> clsidFromProgId(std::string_view progId) const;
    [[nodiscard]] std::optional<std::string> progIdOf(const Guid& clsid) const;

    // Creates an object of class `clsid` as interface `iid`. Results: ok; hr::ClassNotRegistered
    // for an unknown class; hr::NoInterface when the object lacks `iid`; whatever the factory or the
    // resolver returns; an injected failure of "ClassRegistry.CreateInstance" (first argument: the
    // CLSID text).
    [[nodiscard]] HResult createInstance(const Guid& clsid, const Guid& iid, void** out);
    // The same from this process's own factories only, never the resolver or the system: how a class
    // of ours that the system asks for is made (hr::ClassNotRegistered when there is none).
    [[nodiscard]] HResult createFromOwnFactory(const Guid& clsid, const Guid& iid, void** out);
    [[nodiscard]] bool hasOwnFactory(const Guid& clsid) const { return classes_.count(clsid) != 0; }

  private:
    struct Entry {
        std::string progId;
        ClassFactoryFn factory;
    };
    std::map<Guid, Entry> classes_;
    ClassResolverFn resolver_;
};

// Typed convenience over ClassRegistry::createInstance.
template <class T>
[[nodiscard]] HResult createInstance(const Guid& clsid, const Guid& iid, Ref<T>& out) {
    void* p = nullptr;
    const HResult hr = ClassRegistry::instance().createInstance(clsid, iid, &p);
    out = hr.ok() ? Ref<T>::adopt(static_cast<T*>(p)) : Ref<T>();
    return hr;
}

// A factory for a class whose objects are made by `make` (a function returning Ref<C>).
template <class C, class Make>
ClassFactoryFn factoryOf(Make make) {
    return [make](const Guid& iid, void** out) -> HResult {
        if (!out) return hr::Pointer;
        *out = nullptr;
        Ref<C> object = make();
        if (!object) return hr::OutOfMemory;
        void* p = object->queryInterface(iid);
        if (!p) return hr::NoInterface;
        static_cast<Unknown*>(object.get())->addRef();
        *out = p;
        return hr::Ok;
    };
}

}  // namespace cab::os
