// The shells of our simulated runtime on Windows: the system's callers reach the same objects the
// page reaches on our platform, through the interfaces declared in the runtime's IDL.
#include "platform/servers/runtime_servers.h"

#include <atomic>
#include <new>

#include "platform/com/bstr.h"
#include "platform/com/dispatch_server.h"
#include "platform/com/error_info_bridge.h"
#include "platform/com/server_objects.h"
#include "platform/com/variant_bridge.h"
#include "platform/runtime/runtime_idl.h"

namespace cab::servers {
namespace {

// A call's outcome as its caller sees it, with our error information as theirs.
HRESULT answered(HResult hr, REFIID iid) {
    // Error information is published on failure alone, under the interface the shell stands for;
    // the code then reaches the caller unchanged, success codes other than S_OK included.
    if (hr.failed()) com::publishErrorInfo(iid);
    return hr.code;
}

// What both shells share: counting, the interfaces they answer, the late-bound side through the
// bridge.
template <class Interface, class Ours>
class DualServer : public Interface, public ISupportErrorInfo {
  public:
    // Members are initialised in the order they are declared, not in the order written here. The
    // bridge reads ours_, which the moved parameter has filled by then, so ours_ must stay
    // declared before late_.
    DualServer(Ref<Ours> ours, const IID& iid)
        : ours_(std::move(ours)), iid_(iid), late_(new com::DispatchServer(Ref<Dispatch>(ours_.get()))) {}
    // Virtual because Release deletes through this base, and the derived shell has to go with it.
    virtual ~DualServer() { late_->Release(); }

    // Early-bound, dispatch and identity requests all get the same Interface pointer, as COM
    // demands one IUnknown per object. The bridge in late_ is not handed out; its methods are
    // reached through the forwarders below, so its own identity stays hidden.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == ::IID_IUnknown || iid == ::IID_IDispatch || iid == iid_)
            *out = static_cast<Interface*>(this);
        else if (iid == ::IID_ISupportErrorInfo)
            *out = static_cast<ISupportErrorInfo*>(this);
        else
            return E_NOINTERFACE;
        // Counted once a pointer is chosen, so the E_NOINTERFACE path leaves the count alone and
        // *out null.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is kept in a local because refs_ is gone after the delete.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    // S_OK for the very interface that answered() publishes under; a caller asks this before it
    // trusts the thread's error information.
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
        return iid == iid_ ? S_OK : S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return late_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** out) override {
        return late_->GetTypeInfo(index, locale, out);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return late_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    // Late-bound calls go straight to the bridge and do not pass through guarded() or answered(),
    // so their results and exceptions are the bridge's business.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* excep, UINT* badArgument) override {
        return late_->Invoke(id, iid, locale, flags, params, result, excep, badArgument);
    }

  protected:
    // Runs one call of ours; nothing thrown leaves for the system.
    template <class Call>
    HRESULT guarded(Call call) {
        // The call runs inside the try, so a C++ exception becomes an HRESULT instead of crossing
        // the COM boundary. A thrown failure returns its bare code, while a returned failure goes
        // through answered() and publishes error information too.
        try {
            return answered(call(), iid_);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

    Ref<Ours> ours_;

  private:
    // Starts at one: the creator owns the first reference without calling AddRef.
    std::atomic<ULONG> refs_{1};
    com::ServedObjectCount counted_;
    IID iid_;
    // Holds the one reference that came with new, given back in the destructor.
    com::DispatchServer* late_;
};

// Early-bound reading and writing of variables by name: each method converts the system's strings
// and variants, calls our object, and converts the answer back.
class VariableAccessServer final : public DualServer<IVariableAccess, rt::VariableAccess> {
  public:
    explicit VariableAccessServer(Ref<rt::VariableAccess> ours)
        : DualServer(std::move(ours), ::IID_IVariableAccess) {}

    // A null value is refused before anything runs, whereas a null status means the caller does
    // not want the answer.
    HRESULT STDMETHODCALLTYPE SetValue(BSTR name, VARIANT* value, VARIANT* status) override {
        if (!value) return E_POINTER;
        return guarded([&] {
            // The value as the caller passed it, a reference to its own field included.
            DISPPARAMS one{value, nullptr, 1, 0};
            // The single value is dressed up as a call with one argument so that it takes the
            // conversion used for argument lists. Should the conversion fail, our object is not
            // called and status stays untouched.
            com::IncomingArguments argument;
            if (const HResult hr = argument.take(&one, nullptr); hr.failed()) return hr;
            Variant answer;
            const HResult hr = ours_->SetValue(com::Bstr::text(name), argument.wire()[0], &answer);
            // Done before hr is looked at, so by-reference changes reach the caller's field even
            // when SetValue fails.
            argument.writeBack();
            if (hr.ok() && status) {
                // Initialised, not cleared: status is a pure output here, and whatever it held
                // before is overwritten.
                VariantInit(status);
                return com::toSystem(answer, *status);
            }
            return hr;
        });
    }

    // The output is made empty before the call, so a failing GetValue still leaves the caller a
    // valid VARIANT that can be cleared.
    HRESULT STDMETHODCALLTYPE GetValue(BSTR name, VARIANT* value) override {
        if (!value) return E_POINTER;
        VariantInit(value);
        return guarded([&] {
            Variant answer;
            const HResult hr = ours_->GetValue(com::Bstr::text(name), &answer);
            return hr.ok() ? com::toSystem(answer, *value) : hr;
        });
    }
};

class RuntimeServiceServer final : public DualServer<IRuntimeService, rt::RuntimeService> {
  public:
    explicit RuntimeServiceServer(Ref<rt::RuntimeService> ours)
        : DualServer(std::move(ours), ::IID_IRuntimeService) {}

    HRESULT STDMETHODCALLTYPE OpenScreen(short screen) override {
        return guarded([&] { return ours_->OpenScreen(screen); });
    }
    // All three outputs are required, and a missing one returns E_POINTER without publishing error
    // information, since the check stands outside guarded().
    HRESULT STDMETHODCALLTYPE QueryState(short group, short kind, LONG* first, LONG* second,
                                         VARIANT_BOOL* valid) override {
        if (!first || !second || !valid) return E_POINTER;
        return guarded([&] {
            // LONG and std::int32_t are distinct types of the same 32 bits on Windows, so our
            // object writes straight into the caller's fields.
            return ours_->QueryState(group, kind, reinterpret_cast<std::int32_t*>(first),
                                     reinterpret_cast<std::int32_t*>(second), valid);
        });
    }
    HRESULT STDMETHODCALLTYPE Reserved3() override {
        return guarded([&] { return ours_->Reserved3(); });
    }
    HRESULT STDMETHODCALLTYPE Reserved4() override {
        return guarded([&] { return ours_->Reserved4(); });
    }
    HRESULT STDMETHODCALLTYPE Reserved5() override {
        return guarded([&] { return ours_->Reserved5(); });
    }
    // The path is null unless the call succeeds. On success the detached BSTR belongs to the
    // caller, who frees it with SysFreeString.
    HRESULT STDMETHODCALLTYPE MapPath(BSTR file, BSTR* path) override {
        if (!path) return E_POINTER;
        *path = nullptr;
        return guarded([&] {
            std::string mapped;
            const HResult hr = ours_->MapPath(com::Bstr::text(file), &mapped);
            if (hr.ok()) *path = com::Bstr(mapped).detach();
            return hr;
        });
    }
};

}  // namespace

// The shell inherits IUnknown twice, through its interface and through ISupportErrorInfo, so the
// cast has to name the branch. It is the branch QueryInterface uses for IUnknown. The initial
// count of one passes to the caller.
IUnknown* serveVariableAccess(Ref<rt::VariableAccess> ours) {
    return static_cast<IVariableAccess*>(new VariableAccessServer(std::move(ours)));
}

// The same rules on branch and first reference hold as for serveVariableAccess.
IUnknown* serveRuntimeService(Ref<rt::RuntimeService> ours) {
    return static_cast<IRuntimeService*>(new RuntimeServiceServer(std::move(ours)));
}

}  // namespace cab::servers
