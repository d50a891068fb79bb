/*
 * Moves the thread's stored error details into a system error object, so the caller can fetch them
 * with GetErrorInfo.
 */
#include "platform/com/error_info_bridge.h"

#include <windows.h>

#include <oleauto.h>

#include "platform/automation/error_info.h"
#include "platform/com/bstr.h"

namespace cab::com {

void publishErrorInfo(REFIID iid) {
    const auto info = takeErrorInfo();
    ICreateErrorInfo* create = nullptr;
    // With no details, nothing is created; clearing keeps the caller from reading an older error.
    if (!info || FAILED(CreateErrorInfo(&create))) {
        SetErrorInfo(0, nullptr);
        return;
    }
    const std::wstring description = widen(info->description);
    const std::wstring source = widen(info->source);
    create->SetGUID(iid);
    create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
    create->SetSource(const_cast<LPOLESTR>(source.c_str()));
    IErrorInfo* error = nullptr;
    if (SUCCEEDED(create->QueryInterface(::IID_IErrorInfo, reinterpret_cast<void**>(&error)))) {
        SetErrorInfo(0, error);
        // SetErrorInfo holds its own reference, so both local ones are dropped.
        error->Release();
    }
    create->Release();
}

}  // namespace cab::com
