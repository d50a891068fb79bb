/*
 * Hands out pages through a class factory and tells when the library may be unloaded.
 * getClassObject gives a factory, whose createInstance builds the page; the lock count is shared
 * by all factories, and canUnloadNow weighs it together with the live pages.
 */
#include "packaging/class_factory.h"

#include <atomic>

#include "control/cabinet.h"
#include "control/live_pages.h"
#include "packaging/class_ids.h"
#include "packaging/page_factory.h"

namespace cab::packaging {
namespace {
std::atomic<int> locks{0};
}

void* CabinetFactory::queryInterface(const Guid& iid) {
    if (iid == os::IID_ClassFactory) return static_cast<os::ClassFactory*>(this);
    return Unknown::queryInterface(iid);
}

HResult CabinetFactory::createInstance(Unknown* outer, const Guid& iid, void** out) {
    if (!out) return hr::Pointer;
    *out = nullptr;
    if (outer) return hr::NoAggregation;
    Ref<Cabinet> page;
    if (const HResult hr = createPage(page); hr.failed()) return hr;
    void* p = page->queryInterface(iid);
    if (!p) return hr::NoInterface;
    // The caller's reference; the local Ref drops its own on return.
    page->addRef();
    *out = p;
    return hr::Ok;
}

HResult CabinetFactory::lockServer(bool lock) {
    if (lock) {
        ++locks;
        return hr::Ok;
    }
    int held = locks.load();
    do {
        if (held == 0) return hr::Fail;
    } while (!locks.compare_exchange_weak(held, held - 1));
    return hr::Ok;
}

int serverLocks() {
    return locks.load();
}

HResult getClassObject(const Guid* clsid, const Guid* iid, void** out) {
    if (!out) return hr::Pointer;
    *out = nullptr;
    if (!clsid || !iid) return hr::InvalidArg;
    if (*clsid != CLSID_Cabinet) return hr::ClassNotAvailable;
    Ref<CabinetFactory> factory = makeRef<CabinetFactory>();
    void* p = factory->queryInterface(*iid);
    if (!p) return hr::NoInterface;
    factory->addRef();
    *out = p;
    return hr::Ok;
}

HResult canUnloadNow() {
    return livePages() == 0 && serverLocks() == 0 ? hr::Ok : hr::False;
}

}  // namespace cab::packaging
