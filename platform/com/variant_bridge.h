#pragma once

#include <windows.h>

#include <oaidl.h>

#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/automation/variant.h"

namespace cab::com {

// Where our automation values meet the system's VARIANT. Every type the page passes crosses both
// ways: EMPTY, NULL, I2, I4, R4, R8, BSTR, DISPATCH, BOOL and UI1, by value and by reference. A
// reference to a number or Boolean points straight into the caller's storage; a text or an object
// crosses through a temporary of the other side's kind that is written back after the call.

// The system's object behind one of ours (our wrapper of a system object gives the original), or a
// new IDispatch serving ours. The result is add-ref'ed; null for null.
[[nodiscard]] IDispatch* exposeDispatch(Dispatch* ours);
// Ours for a system object (the original when it is ours served to the system); null for null.
[[nodiscard]] Ref<Dispatch> adoptDispatch(IDispatch* theirs);

// A value into a VARIANT the caller owns (VariantClear frees it); a by-reference variant gives its
// value. hr::TypeMismatch for a type the system has no VARIANT of.
[[nodiscard]] HResult toSystem(const Variant& ours, VARIANT& theirs);
// A VARIANT's value (a by-reference VARIANT gives its value); hr::TypeMismatch for a type the page
// never passes (DATE, CY, DECIMAL, arrays, ...).
[[nodiscard]] HResult fromSystem(const VARIANT& theirs, Variant& ours);

// The arguments of one call of ours on a system object: DISPPARAMS in the system's order (ours are
// already last to first), with the write-back of texts and objects passed by reference.
class OutgoingArguments {
  public:
    OutgoingArguments() = default;
    OutgoingArguments(const OutgoingArguments&) = delete;
    OutgoingArguments& operator=(const OutgoingArguments&) = delete;
    ~OutgoingArguments();

    [[nodiscard]] HResult build(std::span<Variant> wire, bool propertyPut);
    [[nodiscard]] DISPPARAMS* params() { return &params_; }
    // After the call: what the callee left in the temporaries goes back into the caller's fields.
    void writeBack();

  private:
    std::vector<VARIANTARG> args_;
    std::deque<BSTR> texts_;
    std::deque<IDispatch*> objects_;
    std::vector<std::function<void()>> writeBack_;
    DISPID putId_ = DISPID_PROPERTYPUT;
    DISPPARAMS params_{};
};

// The arguments of one call from the system on an object of ours: our wire order is the system's,
// references into the caller's VARIANTs.
class IncomingArguments {
  public:
    IncomingArguments() = default;
    IncomingArguments(const IncomingArguments&) = delete;
    IncomingArguments& operator=(const IncomingArguments&) = delete;

    // Takes the positional arguments; named ones other than a property put's value are refused
    // (DISP_E_NONAMEDARGS), and `badArgument` names the one that did not convert.
    [[nodiscard]] HResult take(const DISPPARAMS* params, UINT* badArgument);
    [[nodiscard]] std::span<Variant> wire() { return wire_; }
    // After the call: our temporaries back into the caller's VARIANTs.
    void writeBack();

  private:
    [[nodiscard]] HResult takeOne(VARIANTARG& arg, Variant& out);

    std::vector<Variant> wire_;
    std::deque<std::string> texts_;
    std::deque<Ref<Dispatch>> objects_;
    std::vector<std::function<void()>> writeBack_;
};

}  // namespace cab::com
