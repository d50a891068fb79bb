#pragma once

#include <windows.h>

#include <objbase.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/automation/guid.h"
#include "platform/automation/hresult.h"
#include "platform/com/registry_keys.h"

namespace cab::servers {

// How a class of ours meets the system: late-bound only, or through one of the runtime's
// early-bound interfaces.
enum class Shell { Dispatch, Control, VariableAccess, RuntimeService };

// One of our stand-ins as a station installs it: made by our class registry, served by a shell.
struct ServedClass {
    Guid clsid;
    std::string progId;
    std::string name;
    Shell shell = Shell::Dispatch;
    std::vector<Guid> interfaces;  // further identities its dispatch interface answers to
    Guid events{};                 // a control's: the interface its events come through
};

// The runtime's two objects, the error log and the page's four dispatch children.
[[nodiscard]] const std::vector<ServedClass>& standInClasses();

// The class object of `served`: each object it makes comes from our class registry (so the
// process's registrations must be in place) and is served through the class's shell.
[[nodiscard]] IClassFactory* classObjectOf(const ServedClass& served);

// DllGetClassObject's answer for `classes`: CLASS_E_CLASSNOTAVAILABLE for a class not among them.
[[nodiscard]] HRESULT getClassObject(std::span<const ServedClass> classes, REFCLSID clsid, REFIID iid,
                                     void** out);

// The keys that make `served` creatable from `library` by class and ProgID: CLSID\{...} with its
// name, InprocServer32 (the library, apartment threading) and ProgID; the ProgID's key with its CLSID.
[[nodiscard]] std::vector<com::RegistryKey> registrationKeys(const ServedClass& served,
                                                             const std::string& library);
// The trees those keys start, for unregistration.
[[nodiscard]] std::vector<std::string> registrationTrees(const ServedClass& served);

// Told of every object a class object of this module makes for the system, with its class (a
// station's host finds the page's children so); null stops it. Not counted.
void setCreationObserver(std::function<void(const Guid& clsid, Dispatch* ours)> observer);

// Serves `classes` to the system for this process only (as a runtime serves its own objects),
// until the object goes.
class InProcessClasses {
  public:
    InProcessClasses() = default;
    ~InProcessClasses();
    InProcessClasses(const InProcessClasses&) = delete;
    InProcessClasses& operator=(const InProcessClasses&) = delete;

    [[nodiscard]] HResult serve(std::span<const ServedClass> classes);
    void revoke();

  private:
    std::vector<DWORD> cookies_;
};

}  // namespace cab::servers
