#pragma once

#include <windows.h>

#include <oaidl.h>

#include "platform/automation/dispatch.h"

namespace cab::com {

// A system object seen as one of ours: our late-bound calls become IDispatch::Invoke, with the
// arguments and results through the variant bridge and EXCEPINFO as our ExcepInfo. It holds one
// reference of the system object for as long as it lives.
class ComDispatch final : public Dispatch {
  public:
    explicit ComDispatch(IDispatch* object);
    ~ComDispatch() override;

    HResult invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result,
                   ExcepInfo* excep) override;
    HResult idOfName(std::string_view name, DispId& id) override;
    // The name of its type information ("VWSIndex"), or the empty text when it gives none.
    [[nodiscard]] std::string typeName() const override;

    [[nodiscard]] IDispatch* system() const { return object_; }

  private:
    IDispatch* object_;
};

// EXCEPINFO as our ExcepInfo: an automation error number where the object gave one (wCode, or an
// SCODE of the control facility stays an HRESULT for the one choke point to read), else its SCODE.
// Frees the strings.
[[nodiscard]] ExcepInfo takeExcepInfo(EXCEPINFO& info);
// Ours into a system EXCEPINFO that the caller frees.
void fillExcepInfo(const ExcepInfo& ours, EXCEPINFO& info);

}  // namespace cab::com
