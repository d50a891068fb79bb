#pragma once

#include <windows.h>

#include <objbase.h>

#include <functional>

namespace cab::com {

// Makes one instance for a class object: the interface `iid` of a new object into `out`.
using InstanceMaker = std::function<HRESULT(REFIID iid, void** out)>;

// A class object as the system asks a module for one: CreateInstance makes an instance through
// `make` (no aggregation; a thrown failure becomes its HRESULT), LockServer counts in the module's
// serverLocks(). It comes with one reference, the caller's.
[[nodiscard]] IClassFactory* newClassObject(InstanceMaker make);

}  // namespace cab::com
