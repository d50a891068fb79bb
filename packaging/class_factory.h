#pragma once

#include "platform/os/class_factory.h"

namespace cab::packaging {

// The class factory of the page: makes pages as the framework builds them.
class CabinetFactory final : public os::ClassFactory {
  public:
    void* queryInterface(const Guid& iid) override;
    // hr::NoAggregation for an outer object; else what packaging::createPage gives.
    HResult createInstance(Unknown* outer, const Guid& iid, void** out) override;
    // hr::Fail for an unlock without a lock; the count is then unchanged.
    HResult lockServer(bool lock) override;
};

// Locks taken through the factory and not yet dropped.
[[nodiscard]] int serverLocks();

// The library's answers to DllGetClassObject and DllCanUnloadNow. The first hands out a new factory
// for the page's class (hr::ClassNotAvailable for any other), the second says hr::Ok when no page
// and no lock is left, else hr::False.
[[nodiscard]] HResult getClassObject(const Guid* clsid, const Guid* iid, void** out);
[[nodiscard]] HResult canUnloadNow();

}  // namespace cab::packaging
