/*
 * Carries automation values between our Variant and the system's VARIANT, in both directions.
 * toSystem and fromSystem convert one value, and exposeDispatch and adoptDispatch convert the
 * object inside it, unwrapping one that has already crossed. OutgoingArguments and
 * IncomingArguments use these four to prepare a whole call. Each is used in a fixed order: build
 * or take, then the call, then writeBack. The argument object must outlive that sequence, because
 * the other side may hold pointers into its temporaries.
 */
#include "platform/com/variant_bridge.h"

#include "platform/com/bstr.h"
#include "platform/com/com_dispatch.h"
#include "platform/com/dispatch_server.h"

namespace cab::com {

IDispatch* exposeDispatch(Dispatch* ours) {
    if (!ours) return nullptr;
    // Unwrapping keeps a system object's identity on the round trip and avoids a server around a
    // wrapper around the original.
    if (auto* wrapper = dynamic_cast<ComDispatch*>(ours)) {
        IDispatch* original = wrapper->system();
        // The caller will release the result, so it needs a reference besides the one the wrapper
        // lives on.
        original->AddRef();
        return original;
    }
    return new DispatchServer(Ref<Dispatch>(ours));
}

Ref<Dispatch> adoptDispatch(IDispatch* theirs) {
    if (!theirs) return nullptr;
    // A server of ours gives back the object it serves, so no second wrapper is stacked on it. On
    // both paths `theirs` is not released here; the caller still owns its reference.
    if (Dispatch* ours = DispatchServer::inner(theirs)) return Ref<Dispatch>(ours);
    return makeRef<ComDispatch>(theirs);
}

HResult toSystem(const Variant& ours, VARIANT& theirs) {
    // Runs before any return, so `theirs` can be cleared even after a TypeMismatch. The old
    // content is overwritten, not freed, so it must not own anything.
    VariantInit(&theirs);
    switch (ours.baseType()) {
        case vt::Empty:
            return hr::Ok;
        case vt::Null:
            theirs.vt = VT_NULL;
            return hr::Ok;
        case vt::I2:
            theirs.vt = VT_I2;
            theirs.iVal = ours.i2();
            return hr::Ok;
        case vt::I4:
            theirs.vt = VT_I4;
            theirs.lVal = ours.i4();
            return hr::Ok;
        case vt::R4:
            theirs.vt = VT_R4;
            theirs.fltVal = ours.r4();
            return hr::Ok;
        case vt::R8:
            theirs.vt = VT_R8;
            theirs.dblVal = ours.r8();
            return hr::Ok;
        case vt::Bool:
            theirs.vt = VT_BOOL;
            theirs.boolVal = ours.boolValue();
            return hr::Ok;
        case vt::UI1:
            theirs.vt = VT_UI1;
            theirs.bVal = ours.ui1();
            return hr::Ok;
        case vt::Bstr:
            theirs.vt = VT_BSTR;
            // detach gives the string up to the VARIANT; otherwise the temporary Bstr would free
            // it at the end of this statement.
            theirs.bstrVal = Bstr(ours.text()).detach();
            return hr::Ok;
        case vt::Dispatch:
            theirs.vt = VT_DISPATCH;
            theirs.pdispVal = exposeDispatch(ours.dispatch());
            return hr::Ok;
        default:
            return hr::TypeMismatch;
    }
}

HResult fromSystem(const VARIANT& theirs, Variant& ours) {
    const bool byRef = (theirs.vt & VT_BYREF) != 0;
    // Only the by-reference bit is masked off, so one case serves both forms: VT_BYREF | VT_I4
    // (0x4003) becomes 3. The array bit stays, so VT_ARRAY | VT_I4 (0x2003) matches no case and is
    // refused.
    switch (theirs.vt & ~VT_BYREF) {
        case VT_EMPTY:
            ours = Variant();
            return hr::Ok;
        case VT_NULL:
            ours = Variant::null();
            return hr::Ok;
        case VT_I2:
            ours = Variant::i2(byRef ? *theirs.piVal : theirs.iVal);
            return hr::Ok;
        case VT_I4:
            ours = Variant::i4(byRef ? *theirs.plVal : theirs.lVal);
            return hr::Ok;
        case VT_R4:
            ours = Variant::r4(byRef ? *theirs.pfltVal : theirs.fltVal);
            return hr::Ok;
        case VT_R8:
            ours = Variant::r8(byRef ? *theirs.pdblVal : theirs.dblVal);
            return hr::Ok;
        case VT_BOOL: {
            // Kept as it came: any non-zero value counts as true, whatever its bits.
            VariantBool raw = byRef ? *theirs.pboolVal : theirs.boolVal;
            // A raw value of 1 stays 1 instead of turning into -1. The reference to the local is
            // resolved at once, because `raw` ends with this block.
            ours = Variant::refBool(&raw).dereferenced();
            return hr::Ok;
        }
        case VT_UI1:
            ours = Variant::ui1(byRef ? *theirs.pbVal : theirs.bVal);
            return hr::Ok;
        case VT_BSTR:
            ours = Variant::text(Bstr::text(byRef ? *theirs.pbstrVal : theirs.bstrVal));
            return hr::Ok;
        case VT_DISPATCH:
            ours = Variant::dispatch(adoptDispatch(byRef ? *theirs.ppdispVal : theirs.pdispVal));
            return hr::Ok;
        case VT_VARIANT:
            // The recursion also resolves an inner VARIANT that is itself by reference.
            if (byRef && theirs.pvarVal) return fromSystem(*theirs.pvarVal, ours);
            return hr::TypeMismatch;
        default:
            return hr::TypeMismatch;
    }
}

// --- our call on a system object

OutgoingArguments::~OutgoingArguments() {
    // By-value arguments own what toSystem put in them. By-reference ones point at the caller's
    // fields or at the temporaries freed below, so they are skipped.
    for (VARIANTARG& a : args_)
        if (!(a.vt & VT_BYREF)) VariantClear(&a);
    // Frees what each slot holds now, which is the callee's string if it replaced ours.
    for (BSTR s : texts_) SysFreeString(s);
    for (IDispatch* d : objects_)
        if (d) d->Release();
}

HResult OutgoingArguments::build(std::span<Variant> wire, bool propertyPut) {
    args_.resize(wire.size());
    // Every slot is initialised before the first conversion, so a build that fails halfway still
    // leaves an array the destructor can clear.
    for (VARIANTARG& a : args_) VariantInit(&a);
    for (std::size_t i = 0; i < wire.size(); ++i) {
        Variant& v = wire[i];
        VARIANTARG& a = args_[i];
        if (!v.isByRef()) {
            if (const HResult hr = toSystem(v, a); hr.failed()) return hr;
            continue;
        }
        switch (v.baseType()) {
            case vt::I2:
                a.vt = VT_I2 | VT_BYREF;
                a.piVal = v.i2Ref();
                break;
            case vt::I4:
                a.vt = VT_I4 | VT_BYREF;
                // LONG and std::int32_t are the same size but distinct types, hence the cast.
                a.plVal = reinterpret_cast<LONG*>(v.i4Ref());
                break;
            case vt::R4:
                a.vt = VT_R4 | VT_BYREF;
                a.pfltVal = v.r4Ref();
                break;
            case vt::R8:
                a.vt = VT_R8 | VT_BYREF;
                a.pdblVal = v.r8Ref();
                break;
            case vt::Bool:
                a.vt = VT_BOOL | VT_BYREF;
                a.pboolVal = v.boolRef();
                break;
            case vt::UI1:
                a.vt = VT_UI1 | VT_BYREF;
                a.pbVal = v.ui1Ref();
                break;
            case vt::Bstr: {
                std::string* field = v.textRef();
                // A deque keeps references to its elements valid when more are appended. The
                // VARIANTARG and the closure both hold this address, which a growing vector would
                // invalidate.
                BSTR& temp = texts_.emplace_back(Bstr(*field).detach());
                a.vt = VT_BSTR | VT_BYREF;
                a.pbstrVal = &temp;
                writeBack_.push_back([field, &temp] { *field = Bstr::text(temp); });
                break;
            }
            case vt::Dispatch: {
                Ref<Dispatch>* field = v.dispatchRef();
                IDispatch*& temp = objects_.emplace_back(exposeDispatch(field->get()));
                // Kept only for comparison and never dereferenced, since a callee that replaces
                // the object releases the old one. An unchanged pointer leaves the caller's field
                // alone; a null one empties it.
                IDispatch* before = temp;
                a.vt = VT_DISPATCH | VT_BYREF;
                a.ppdispVal = &temp;
                writeBack_.push_back([field, &temp, before] {
                    if (temp != before) *field = adoptDispatch(temp);
                });
                break;
            }
            default:
                return hr::TypeMismatch;
        }
    }
    // Set only after the whole loop, so a failed build leaves params_ without arguments.
    params_.rgvarg = args_.empty() ? nullptr : args_.data();
    params_.cArgs = static_cast<UINT>(args_.size());
    // The system expects a put's new value as a named argument, and named arguments come first in
    // rgvarg. For an indexed put, rgvarg[0] is the value and rgvarg[1] the index, with cArgs 2 and
    // cNamedArgs 1. The id is a member because params_ points to it during the call.
    if (propertyPut) {
        params_.rgdispidNamedArgs = &putId_;
        params_.cNamedArgs = 1;
    }
    return hr::Ok;
}

void OutgoingArguments::writeBack() {
    // Must run before destruction, as the closures read temporaries that the destructor frees.
    for (auto& w : writeBack_) w();
}

// --- the system's call on an object of ours

HResult IncomingArguments::takeOne(VARIANTARG& arg, Variant& out) {
    // A VARIANT passed by reference to a VARIANT: the inner one is the argument.
    VARIANTARG* a = &arg;
    // Unwraps one level only, so that a by-reference value inside can still be written through.
    if (a->vt == (VT_VARIANT | VT_BYREF) && a->pvarVal) a = a->pvarVal;
    if (!(a->vt & VT_BYREF)) return fromSystem(*a, out);
    switch (a->vt & ~VT_BYREF) {
        case VT_I2:
            out = Variant::refI2(a->piVal);
            return hr::Ok;
        case VT_I4:
            out = Variant::refI4(reinterpret_cast<std::int32_t*>(a->plVal));
            return hr::Ok;
        case VT_R4:
            out = Variant::refR4(a->pfltVal);
            return hr::Ok;
        case VT_R8:
            out = Variant::refR8(a->pdblVal);
            return hr::Ok;
        case VT_BOOL:
            out = Variant::refBool(a->pboolVal);
            return hr::Ok;
        case VT_UI1:
            out = Variant::refUI1(a->pbVal);
            return hr::Ok;
        case VT_BSTR: {
            BSTR* field = a->pbstrVal;
            std::string& temp = texts_.emplace_back(Bstr::text(*field));
            out = Variant::refText(&temp);
            writeBack_.push_back([field, &temp] {
                // An untouched text leaves the caller's BSTR in place, at its old address.
                if (Bstr::text(*field) == temp) return;
                // The caller owns the string in its field, so the old one is freed before a new
                // one takes its place.
                SysFreeString(*field);
                *field = Bstr(temp).detach();
            });
            return hr::Ok;
        }
        case VT_DISPATCH: {
            IDispatch** field = a->ppdispVal;
            Ref<Dispatch>& temp = objects_.emplace_back(adoptDispatch(*field));
            const Dispatch* before = temp.get();
            out = Variant::refDispatch(&temp);
            writeBack_.push_back([field, &temp, before] {
                // An unchanged object keeps the caller's pointer and its reference count.
                // Otherwise the old reference is released, and the new pointer arrives already
                // add-ref'ed for the caller.
                if (temp.get() == before) return;
                if (*field) (*field)->Release();
                *field = exposeDispatch(temp.get());
            });
            return hr::Ok;
        }
        default:
            // Other by-reference types are taken by value, with nothing written back. A second
            // level of VARIANT reference is followed here; a DATE is refused.
            return fromSystem(*a, out);
    }
}

HResult IncomingArguments::take(const DISPPARAMS* params, UINT* badArgument) {
    if (!params) return hr::Ok;
    const UINT named = params->cNamedArgs;
    // The one name let through belongs to a put's value, which therefore sits in wire_[0].
    if (named > 1 || (named == 1 && params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
        return hresultOf(0x80020007u);  // DISP_E_NONAMEDARGS
    wire_.resize(params->cArgs);
    for (UINT i = 0; i < params->cArgs; ++i) {
        if (const HResult hr = takeOne(params->rgvarg[i], wire_[i]); hr.failed()) {
            // The index follows rgvarg, which runs last to first: with three arguments, 0 means
            // the third.
            if (badArgument) *badArgument = i;
            return hr;
        }
    }
    return hr::Ok;
}

void IncomingArguments::writeBack() {
    for (auto& w : writeBack_) w();
}

}  // namespace cab::com
