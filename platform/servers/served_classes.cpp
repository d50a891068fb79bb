/*
 * Makes our classes creatable by the system. A lookup by class ID yields a class object whose
 * callback creates our own object from the process's registry, reports it to the creation
 * observer, and wraps it in the shell its ServedClass entry names. The same entries drive the
 * registry keys for installation and the registrations InProcessClasses holds for one process. The
 * observer is one slot shared by the whole module, so setting it replaces the previous one.
 */
#include "platform/servers/served_classes.h"

#include <new>

#include "platform/com/class_object.h"
#include "platform/com/dispatch_server.h"
#include "platform/com/guid_bridge.h"
#include "platform/com/server_objects.h"
#include "platform/controls/alarm_info_ids.h"
#include "platform/controls/caption_ids.h"
#include "platform/controls/footer_ids.h"
#include "platform/controls/header_ids.h"
#include "platform/errorlog/error_log_ids.h"
#include "platform/os/class_registry.h"
#include "platform/runtime/runtime_service.h"
#include "platform/runtime/variable_access.h"
#include "platform/servers/control_server.h"
#include "platform/servers/runtime_servers.h"

namespace cab::servers {
namespace {

// Ours from this process's own factories: asking the system here would come back to this class object.
template <class T>
HResult ownInstance(const Guid& clsid, const Guid& iid, Ref<T>& out) {
    // The factory returns a counted pointer, which adopt takes over without counting again. The
    // cast from void* is unchecked, so iid must be the interface that T stands for. On failure out
    // is emptied.
    void* p = nullptr;
    const HResult hr = os::ClassRegistry::instance().createFromOwnFactory(clsid, iid, &p);
    out = hr.ok() ? Ref<T>::adopt(static_cast<T*>(p)) : Ref<T>();
    return hr;
}

// A function-local static, so it is constructed on first use whatever the order in which other
// statics are initialised.
std::function<void(const Guid&, Dispatch*)>& creationObserver() {
    static std::function<void(const Guid&, Dispatch*)> observer;
    return observer;
}

// Called before the shell exists: the observer is given our own object, not the pointer the system
// will receive.
void created(const ServedClass& served, Dispatch* ours) {
    if (creationObserver()) creationObserver()(served.clsid, ours);
}

// Each case does the same three steps: create ours, tell the observer, move the reference into a
// shell. A failed creation returns its code at once, with no observer call and no shell. A new
// Shell value needs a case here, or shell stays null at the QueryInterface below.
HRESULT makeServed(const ServedClass& served, REFIID iid, void** out) {
    IUnknown* shell = nullptr;
    switch (served.shell) {
        case Shell::VariableAccess: {
            Ref<rt::VariableAccess> ours;
            if (const HResult hr = ownInstance(served.clsid, rt::IID_VariableAccess, ours); hr.failed())
                return hr.code;
            created(served, ours.get());
            shell = serveVariableAccess(std::move(ours));
            break;
        }
        case Shell::RuntimeService: {
            Ref<rt::RuntimeService> ours;
            if (const HResult hr = ownInstance(served.clsid, rt::IID_RuntimeService, ours); hr.failed())
                return hr.code;
            created(served, ours.get());
            shell = serveRuntimeService(std::move(ours));
            break;
        }
        case Shell::Control: {
            Ref<Dispatch> ours;
            if (const HResult hr = ownInstance(served.clsid, IID_IDispatch, ours); hr.failed())
                return hr.code;
            created(served, ours.get());
            // Passes the event interface along because a control serves its connection point under
            // it; the other shells have no use for served.events.
            shell = serveControl(std::move(ours), com::toSystem(served.clsid), com::toSystem(served.events));
            break;
        }
        case Shell::Dispatch: {
            Ref<Dispatch> ours;
            if (const HResult hr = ownInstance(served.clsid, IID_IDispatch, ours); hr.failed())
                return hr.code;
            created(served, ours.get());
            // The extra identities from the table, in the system's GUID form. The error log lists
            // its own interface there, so a request for that ID can be answered by the dispatch
            // shell.
            std::vector<GUID> answers;
            for (const Guid& g : served.interfaces) answers.push_back(com::toSystem(g));
            shell = new com::DispatchServer(std::move(ours), std::move(answers));
            break;
        }
    }
    // The shell arrives with one reference. QueryInterface adds the caller's and Release drops
    // ours, leaving a count of one; if iid is refused, the Release destroys the shell and our
    // object's reference with it.
    const HRESULT hr = shell->QueryInterface(iid, out);
    shell->Release();
    return hr;
}

}  // namespace

// Built on the first call and kept until the process ends, so references and spans over it stay
// valid.
const std::vector<ServedClass>& standInClasses() {
    static const std::vector<ServedClass> classes{
        {rt::CLSID_VariableAccess, "Runtime.VariableAccess", "VariableAccess", Shell::VariableAccess, {}},
        {rt::CLSID_RuntimeService, "Runtime.RuntimeService", "RuntimeService", Shell::RuntimeService, {}},
        {errlog::CLSID_ErrorLog,
         errlog::ProgId_ErrorLog,
         "ErrorLog",
         Shell::Dispatch,
         {errlog::IID_ErrorLog}},
        {ctl::CLSID_Footer, ctl::ProgId_Footer, "Fußzeile", Shell::Control, {}, ctl::IID_FooterEvents},
        {ctl::CLSID_Header, ctl::ProgId_Header, "Header", Shell::Control, {}, ctl::IID_HeaderEvents},
        {ctl::CLSID_Caption, ctl::ProgId_Caption, "VWSIndex", Shell::Control, {}, ctl::IID_CaptionEvents},
        {ctl::CLSID_AlarmInfo,
         ctl::ProgId_AlarmInfo,
         "VWAlarmInfo",
         Shell::Control,
         {},
         ctl::IID_AlarmInfoEvents},
    };
    return classes;
}

// The lambda captures served by value, so the class object may outlive the entry it was made from.
IClassFactory* classObjectOf(const ServedClass& served) {
    return com::newClassObject([served](REFIID iid, void** out) { return makeServed(served, iid, out); });
}

// Null out is refused first, then *out is cleared so that every later failure leaves it null. The
// first entry with a matching class ID decides the result, even when its class object refuses iid.
HRESULT getClassObject(std::span<const ServedClass> classes, REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    for (const ServedClass& c : classes) {
        if (com::toSystem(c.clsid) != clsid) continue;
        try {
            IClassFactory* object = classObjectOf(c);
            const HRESULT hr = object->QueryInterface(iid, out);
            // Drops the creation reference; the caller's own came from QueryInterface.
            object->Release();
            return hr;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// The keys link both ways, from class ID to ProgID and back, so a lookup can start from either.
std::vector<com::RegistryKey> registrationKeys(const ServedClass& served, const std::string& library) {
    const std::string clsid = "CLSID\\" + served.clsid.toString();
    return {
        {clsid, {{"", served.name}}},
        {clsid + "\\InprocServer32", {{"", library}, {"ThreadingModel", std::string("Apartment")}}},
        {clsid + "\\ProgID", {{"", served.progId}}},
        {served.progId, {{"", served.name}}},
        {served.progId + "\\CLSID", {{"", served.clsid.toString()}}},
    };
}

// Every key from registrationKeys lies at or below one of these two roots. A key added there
// outside both would be left behind on unregistration.
std::vector<std::string> registrationTrees(const ServedClass& served) {
    return {"CLSID\\" + served.clsid.toString(), served.progId};
}

void setCreationObserver(std::function<void(const Guid& clsid, Dispatch* ours)> observer) {
    creationObserver() = std::move(observer);
}

InProcessClasses::~InProcessClasses() {
    revoke();
}

// All or nothing: the first class that fails takes back the registrations made so far, including
// those of an earlier serve() on this object, and its code is returned.
HResult InProcessClasses::serve(std::span<const ServedClass> classes) {
    for (const ServedClass& c : classes) {
        IClassFactory* object = classObjectOf(c);
        DWORD cookie = 0;
        const HRESULT hr = CoRegisterClassObject(com::toSystem(c.clsid), object, CLSCTX_INPROC_SERVER,
                                                 REGCLS_MULTIPLEUSE, &cookie);
        // COM holds its own reference to a registered class object, so ours can go whether or not
        // registration succeeded.
        object->Release();
        if (FAILED(hr)) {
            revoke();
            return HResult{static_cast<std::int32_t>(hr)};
        }
        cookies_.push_back(cookie);
    }
    return hr::Ok;
}

// Clearing the cookies makes a second call do nothing, so an explicit revoke() followed by the
// destructor is fine.
void InProcessClasses::revoke() {
    for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
    cookies_.clear();
}

}  // namespace cab::servers
