/*
 * Turns the system's IDispatch calls into calls on one inner Dispatch and translates arguments,
 * results and errors on the way. A caller normally gets an id from GetIDsOfNames and passes it to
 * Invoke, which unpacks the arguments, calls the inner object, copies reference arguments back and
 * then converts the answer. A private interface id lets inner() get from a system pointer back to
 * the wrapped object without going through the bridge. GetTypeInfo returns a small separate object
 * that can tell the type's name and nothing else.
 */
#include "platform/com/dispatch_server.h"

#include <new>

#include "platform/com/bstr.h"
#include "platform/com/com_dispatch.h"
#include "platform/com/variant_bridge.h"

namespace cab::com {
namespace {

// Asked only by DispatchServer::inner: the answer is the server itself, with this module's mark.
const GUID IID_OurServer = {0x8ffa362a, 0x1065, 0x4fe2, {0x82, 0x84, 0x7d, 0x6b, 0x99, 0x8d, 0x76, 0x11}};
// Only the address matters, not the value: each loaded module has its own moduleMark, so a server
// from another module built from this same code is told apart.
const char moduleMark = 0;

// QueryInterface writes this whole struct through its `out` pointer, so whoever asks for
// IID_OurServer must pass room for both fields, not for a single pointer.
struct ServerAnswer {
    const char* mark;
    Dispatch* inner;
};

}  // namespace

DispatchServer::DispatchServer(Ref<Dispatch> inner, std::vector<GUID> alsoAnswers)
    : inner_(std::move(inner)), alsoAnswers_(std::move(alsoAnswers)) {}

// The result is not counted for the caller; it lives as long as the server, or another holder,
// keeps its reference.
Dispatch* DispatchServer::inner(IUnknown* object) {
    if (!object) return nullptr;
    ServerAnswer answer{nullptr, nullptr};
    // Success alone proves too little, since a server in another module knows the same id. Its
    // mark differs, and its inner pointer must not be used here.
    if (FAILED(object->QueryInterface(IID_OurServer, reinterpret_cast<void**>(&answer))) ||
        answer.mark != &moduleMark)
        return nullptr;
    return answer.inner;
}

HRESULT STDMETHODCALLTYPE DispatchServer::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_OurServer) {
        // Not an interface: the caller's ServerAnswer is filled, nothing is counted.
        *reinterpret_cast<ServerAnswer*>(out) = ServerAnswer{&moduleMark, inner_.get()};
        return S_OK;
    }
    bool answers = iid == ::IID_IUnknown || iid == ::IID_IDispatch;
    // The extra identities all get the plain IDispatch pointer below, so they must be interfaces
    // without methods of their own beyond IDispatch.
    for (const GUID& g : alsoAnswers_) answers = answers || iid == g;
    if (!answers) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IDispatch*>(this);
    return S_OK;
}

ULONG STDMETHODCALLTYPE DispatchServer::AddRef() {
    return ++refs_;
}

// The last release also destroys inner_ and counted_, which lowers servedObjects(). The count is
// returned from a local because refs_ is gone after the delete.
ULONG STDMETHODCALLTYPE DispatchServer::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT STDMETHODCALLTYPE DispatchServer::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DispatchServer::GetTypeInfo(UINT index, LCID, ITypeInfo** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // GetTypeInfoCount reports 1, so 0 is the only valid index.
    if (index != 0) return DISP_E_BADINDEX;
    try {
        *out = namedTypeInfo(inner_->typeName());
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// names[0] is the member and the rest are its arguments. With count 3 and a known member, ids
// becomes {id, DISPID_UNKNOWN, DISPID_UNKNOWN} and the call returns DISP_E_UNKNOWNNAME, yet ids[0]
// is usable. A null name is looked up as an empty one.
HRESULT STDMETHODCALLTYPE DispatchServer::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                                        DISPID* ids) {
    if (!names || !ids) return E_POINTER;
    try {
        HRESULT result = S_OK;
        for (UINT i = 0; i < count; ++i) {
            DispId id = DISPID_UNKNOWN;
            // Only the member's own name has an id; names of arguments are not ours to give.
            const HResult hr =
                i == 0 ? inner_->idOfName(narrow(names[i] ? names[i] : L""), id) : hr::UnknownName;
            ids[i] = hr.ok() ? id : DISPID_UNKNOWN;
            if (hr.failed()) result = DISP_E_UNKNOWNNAME;
        }
        return result;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT STDMETHODCALLTYPE DispatchServer::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                                 VARIANT* result, EXCEPINFO* excep, UINT* badArgument) {
    try {
        // A property get may come flagged as a method too (callers that cannot tell): ours choose.
        InvokeKind kind = InvokeKind::Method;
        // Either put flag wins over whatever else is set. A get is chosen only when its flag
        // stands alone; combined with the method flag, the call is tried as a method first.
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
            kind = InvokeKind::PropertyPut;
        else if (flags == DISPATCH_PROPERTYGET)
            kind = InvokeKind::PropertyGet;
        IncomingArguments incoming;
        if (const HResult hr = incoming.take(params, badArgument); hr.failed()) return hr.code;
        Variant answer;
        ExcepInfo info;
        HResult hr = inner_->invoke(id, kind, incoming.wire(), result ? &answer : nullptr, &info);
        // Second try for the combined flags: when no method has this id, the same arguments go to
        // the property get. Any other failure is kept, so a method that ran and failed is not
        // called again.
        if (hr == hr::MemberNotFound && flags == (DISPATCH_METHOD | DISPATCH_PROPERTYGET))
            hr = inner_->invoke(id, InvokeKind::PropertyGet, incoming.wire(), result ? &answer : nullptr,
                                &info);
        // Comes before the failure checks, so changes to reference arguments go back to the caller
        // even when the call failed.
        incoming.writeBack();
        if (hr == hr::Exception) {
            // The details are optional for the caller, but DISP_E_EXCEPTION is returned either
            // way.
            if (excep) fillExcepInfo(info, *excep);
            return DISP_E_EXCEPTION;
        }
        if (hr.failed()) return hr.code;
        if (result) {
            // The caller's result counts as uninitialised: VariantInit overwrites it and frees
            // nothing it may have held. A failed conversion is reported although the inner call
            // has already taken place.
            VariantInit(result);
            if (const HResult converted = toSystem(answer, *result); converted.failed())
                return converted.code;
        }
        // Returns the inner code rather than a fixed S_OK, so other success codes reach the
        // caller.
        return hr.code;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

namespace {

// Every member but the name of the type answers that it is not there.
class NamedTypeInfo final : public ITypeInfo {
  public:
    explicit NamedTypeInfo(std::string_view name) : name_(name) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != ::IID_IUnknown && iid != ::IID_ITypeInfo) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<ITypeInfo*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* context,
                                               BSTR* helpFile) override {
        // MEMBERID_NIL asks about the type itself, the one thing known here.
        if (id != MEMBERID_NIL) return TYPE_E_ELEMENTNOTFOUND;
        // Each output may be null. The name passes to the caller, who has to free it.
        if (name) *name = Bstr(name_).detach();
        if (doc) *doc = nullptr;
        if (context) *context = 0;
        if (helpFile) *helpFile = nullptr;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT, FUNCDESC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVarDesc(UINT, VARDESC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetNames(MEMBERID, BSTR*, UINT, UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT, HREFTYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT, INT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR*, UINT, MEMBERID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(PVOID, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID, INVOKEKIND, PVOID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, PVOID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMops(MEMBERID, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib**, UINT*) override { return E_NOTIMPL; }
    // The three release methods have nothing to free, because the matching getters above never
    // hand anything out.
    void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR*) override {}
    void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC*) override {}
    void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC*) override {}

  private:
    ~NamedTypeInfo() = default;
    std::atomic<ULONG> refs_{1};
    std::string name_;
};

}  // namespace

// The name is copied, so the view need not outlive this call. The caller owns the first reference.
ITypeInfo* namedTypeInfo(std::string_view name) {
    return new NamedTypeInfo(name);
}

}  // namespace cab::com
