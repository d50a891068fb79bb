#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/dispatch.h"
#include "platform/automation/vartype.h"
#include "platform/runtime/runtime_service.h"
#include "platform/runtime/variable_access.h"

namespace cab::MGlobal {

// The module state of the page library, shared by every page on the UI thread. It comes into being
// empty when the library is loaded and lives until it is unloaded.
struct ModuleState {
    // Error reporting
    Ref<Dispatch> ErrorLog;
    std::int16_t FehlerAnzahl = 0;

    // Resolution
    std::int16_t Aufloesung = 0;
    std::string AufloesungText;
    float FaktorX = 0;
    float FaktorY = 0;
    float TwipsProPixelX = 0;
    float TwipsProPixelY = 0;
    VariantBool Arabisch = VariantFalse;

    // The runtime's two objects, made on first use and kept.
    Ref<rt::VariableAccess> VariableAccess;
    Ref<rt::RuntimeService> RuntimeService;
};

// Inline: every call on the runtime asks for it.
inline ModuleState& state() {
    static ModuleState s;
    return s;
}

// Back to the state of a freshly loaded library (what unloading and loading again does).
void resetModuleState();

}  // namespace cab::MGlobal
