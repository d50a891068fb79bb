/*
 * Carries late-bound calls to a system IDispatch and brings results, errors and names back. A call
 * converts the arguments, invokes the object, writes the arguments back and then translates the
 * error record or the answer. Of the two error converters, one uses up the system strings and the
 * other hands out new ones.
 */
#include "platform/com/com_dispatch.h"

#include "platform/com/bstr.h"
#include "platform/com/variant_bridge.h"

namespace cab::com {

// The object must not be null, as its count is raised at once; the destructor gives that reference
// back.
ComDispatch::ComDispatch(IDispatch* object) : object_(object) {
    object_->AddRef();
}

ComDispatch::~ComDispatch() {
    object_->Release();
}

ExcepInfo takeExcepInfo(EXCEPINFO& info) {
    // An object may put off filling in its error record, so this has to run before the fields are
    // read.
    if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
    ExcepInfo ours;
    ours.code = info.wCode ? static_cast<std::int32_t>(info.wCode) : static_cast<std::int32_t>(info.scode);
    ours.description = Bstr::adopt(info.bstrDescription).utf8();
    ours.source = Bstr::adopt(info.bstrSource).utf8();
    SysFreeString(info.bstrHelpFile);
    // The strings are freed by now; emptying the record keeps stale pointers from being freed
    // again.
    info = EXCEPINFO{};
    return ours;
}

// A positive code such as 6 becomes 0x800A0006, while zero and negative codes pass unchanged. The
// old contents of info are overwritten without being freed.
void fillExcepInfo(const ExcepInfo& ours, EXCEPINFO& info) {
    info = EXCEPINFO{};
    // An automation error travels as its HRESULT of the control facility, as components raise it.
    info.scode = ours.code > 0
                     ? static_cast<SCODE>(0x800A0000u | (static_cast<std::uint32_t>(ours.code) & 0xFFFFu))
                     : static_cast<SCODE>(ours.code);
    if (!ours.description.empty()) info.bstrDescription = Bstr(ours.description).detach();
    if (!ours.source.empty()) info.bstrSource = Bstr(ours.source).detach();
}

HResult ComDispatch::invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result,
                            ExcepInfo* excep) {
    OutgoingArguments outgoing;
    if (const HResult hr = outgoing.build(args, kind == InvokeKind::PropertyPut); hr.failed()) return hr;
    VARIANT answer;
    VariantInit(&answer);
    EXCEPINFO info{};
    UINT badArgument = 0;
    const HRESULT hr = object_->Invoke(id, ::IID_NULL, LOCALE_USER_DEFAULT, static_cast<WORD>(kind),
                                       outgoing.params(), result ? &answer : nullptr, &info, &badArgument);
    outgoing.writeBack();
    if (hr == DISP_E_EXCEPTION) {
        // Taken even when the caller wants no details, because this is what frees the strings.
        ExcepInfo taken = takeExcepInfo(info);
        if (excep) *excep = std::move(taken);
    }
    HResult outcome{static_cast<std::int32_t>(hr)};
    if (outcome.ok() && result) outcome = fromSystem(answer, *result);
    // Needed on failure as well; VariantInit() made the answer valid to clear even if the object
    // never wrote to it.
    VariantClear(&answer);
    return outcome;
}

HResult ComDispatch::idOfName(std::string_view name, DispId& id) {
    Bstr wide(name);
    LPOLESTR names[] = {wide.get()};
    DISPID found = DISPID_UNKNOWN;
    const HRESULT hr = object_->GetIDsOfNames(::IID_NULL, names, 1, LOCALE_USER_DEFAULT, &found);
    // On failure the caller's id keeps its former value.
    if (SUCCEEDED(hr)) id = found;
    return HResult{static_cast<std::int32_t>(hr)};
}

std::string ComDispatch::typeName() const {
    ITypeInfo* info = nullptr;
    if (FAILED(object_->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) || !info) return {};
    Bstr name;
    // MEMBERID_NIL asks for the name of the type itself instead of one of its members.
    const HRESULT hr = info->GetDocumentation(MEMBERID_NIL, name.put(), nullptr, nullptr, nullptr);
    info->Release();
    return SUCCEEDED(hr) ? name.utf8() : std::string();
}

}  // namespace cab::com
