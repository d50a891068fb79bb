// The runtime's objects as the page calls them: its early-bound interfaces of the system seen as
// our runtime interfaces, every call through the variant bridge, a failure's error information
// handed on to the one choke point.
#include "platform/com/runtime_client.h"

#include "platform/automation/error_info.h"
#include "platform/com/bstr.h"
#include "platform/com/com_dispatch.h"
#include "platform/com/variant_bridge.h"
#include "platform/runtime/runtime_idl.h"

namespace cab::com {
namespace {

// What a failed early-bound call left for its caller, when the object says it leaves any.
HResult withErrorInfo(HRESULT result, IUnknown* object, REFIID iid) {
    // Success codes pass through unchanged, so S_FALSE is not flattened to S_OK, and the thread's
    // error info is left alone.
    if (SUCCEEDED(result)) return HResult{static_cast<std::int32_t>(result)};
    ISupportErrorInfo* support = nullptr;
    if (SUCCEEDED(object->QueryInterface(::IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)))) {
        // Without this answer, the thread's error info might stem from some earlier, unrelated
        // call and would be pinned on this failure.
        const bool supported = support->InterfaceSupportsErrorInfo(iid) == S_OK;
        support->Release();
        IErrorInfo* info = nullptr;
        // GetErrorInfo also takes the object off the thread and hands over its reference, hence
        // the Release below. With nothing stored it returns S_FALSE, and only the bare code goes
        // back.
        if (supported && GetErrorInfo(0, &info) == S_OK && info) {
            Bstr description, source;
            info->GetDescription(description.put());
            info->GetSource(source.put());
            info->Release();
            setErrorInfo(description.utf8(), source.utf8());
        }
    }
    return HResult{static_cast<std::int32_t>(result)};
}

// The late-bound side of both objects: their dual interfaces are dispatch interfaces too.
template <class Base, class Interface>
class DualClient : public Base {
  public:
    // `object` must not be null. The client takes a reference of its own, so the creator still has
    // to release the one it holds.
    explicit DualClient(Interface* object) : object_(object), dispatch_(makeRef<ComDispatch>(object)) {
        object_->AddRef();
    }
    ~DualClient() override { object_->Release(); }

    // Late-bound calls go through dispatch_ and report failures in `excep`; they do not pass
    // through withErrorInfo as the early-bound methods do.
    HResult invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result,
                   ExcepInfo* excep) override {
        return dispatch_->invoke(id, kind, args, result, excep);
    }
    HResult idOfName(std::string_view name, DispId& id) override { return dispatch_->idOfName(name, id); }
    [[nodiscard]] std::string typeName() const override { return dispatch_->typeName(); }

  protected:
    Interface* object_;

  private:
    Ref<ComDispatch> dispatch_;
};

class VariableAccessClient final : public DualClient<rt::VariableAccess, IVariableAccess> {
  public:
    using DualClient::DualClient;

    // Sends the value as the single entry of an argument list, so that the bridge can carry
    // references both ways. `status` is filled only if the call succeeds and may be null.
    HResult SetValue(std::string_view name, const Variant& value, Variant* status) override {
        // The value goes as the caller passed it: a reference to its own field stays one.
        Variant wire[] = {value};
        OutgoingArguments argument;
        if (const HResult hr = argument.build(wire, false); hr.failed()) return hr;
        const Bstr variable(name);
        VARIANT answer;
        // The answer has to be a valid empty VARIANT before the call, because VariantClear runs on
        // it even if the object failed without writing it.
        VariantInit(&answer);
        const HRESULT result = object_->SetValue(variable.get(), &argument.params()->rgvarg[0], &answer);
        // Needed after the call so that a change to a value passed by reference reaches the
        // caller's field; it runs whether or not the call succeeded.
        argument.writeBack();
        // A status that cannot be converted is dropped on purpose: the value has been set, and the
        // result of the call itself is what counts.
        if (SUCCEEDED(result) && status) (void)fromSystem(answer, *status);
        VariantClear(&answer);
        return withErrorInfo(result, object_, ::IID_IVariableAccess);
    }

    HResult GetValue(std::string_view name, Variant* value) override {
        const Bstr variable(name);
        VARIANT answer;
        VariantInit(&answer);
        const HRESULT result = object_->GetValue(variable.get(), &answer);
        HResult outcome = withErrorInfo(result, object_, ::IID_IVariableAccess);
        // Here the answer is the whole point of the call, so a failed conversion becomes the
        // outcome, unlike in SetValue. After a failed call *value is left untouched.
        if (outcome.ok() && value) outcome = fromSystem(answer, *value);
        VariantClear(&answer);
        return outcome;
    }
};

class RuntimeServiceClient final : public DualClient<rt::RuntimeService, IRuntimeService> {
  public:
    using DualClient::DualClient;

    HResult OpenScreen(std::int16_t screen) override {
        // The call is evaluated as an argument, so it has finished by the time withErrorInfo looks
        // for error details. The Reserved methods work the same way.
        return withErrorInfo(object_->OpenScreen(screen), object_, ::IID_IRuntimeService);
    }

    HResult QueryState(std::int16_t group, std::int16_t kind, std::int32_t* first, std::int32_t* second,
                       VariantBool* valid) override {
        // Straight into the caller's fields: what the runtime leaves alone stays as it was.
        const HRESULT result = object_->QueryState(group, kind, reinterpret_cast<LONG*>(first),
                                                   reinterpret_cast<LONG*>(second), valid);
        return withErrorInfo(result, object_, ::IID_IRuntimeService);
    }

    HResult Reserved3() override {
        return withErrorInfo(object_->Reserved3(), object_, ::IID_IRuntimeService);
    }
    HResult Reserved4() override {
        return withErrorInfo(object_->Reserved4(), object_, ::IID_IRuntimeService);
    }
    HResult Reserved5() override {
        return withErrorInfo(object_->Reserved5(), object_, ::IID_IRuntimeService);
    }

    HResult MapPath(std::string_view file, std::string* path) override {
        const Bstr name(file);
        Bstr mapped;
        const HRESULT result = object_->MapPath(name.get(), mapped.put());
        const HResult outcome = withErrorInfo(result, object_, ::IID_IRuntimeService);
        // The caller's string changes only on success; after a failure it keeps its old content.
        if (outcome.ok() && path) *path = mapped.utf8();
        return outcome;
    }
};

}  // namespace

// QueryInterface adds one reference and the client adds its own, so releasing `typed` leaves the
// client as the holder. A null object gives null, the same as one without the interface.
Ref<rt::VariableAccess> variableAccessOf(IUnknown* object) {
    IVariableAccess* typed = nullptr;
    if (!object || FAILED(object->QueryInterface(::IID_IVariableAccess, reinterpret_cast<void**>(&typed))))
        return nullptr;
    Ref<rt::VariableAccess> client = makeRef<VariableAccessClient>(typed);
    typed->Release();
    return client;
}

// Follows the same reference steps as variableAccessOf.
Ref<rt::RuntimeService> runtimeServiceOf(IUnknown* object) {
    IRuntimeService* typed = nullptr;
    if (!object || FAILED(object->QueryInterface(::IID_IRuntimeService, reinterpret_cast<void**>(&typed))))
        return nullptr;
    Ref<rt::RuntimeService> client = makeRef<RuntimeServiceClient>(typed);
    typed->Release();
    return client;
}

}  // namespace cab::com
