/*
 * Overwrites the one shared module state with default values, dropping held references.
 */
#include "services/module_state.h"

namespace cab::MGlobal {

void resetModuleState() {
    state() = ModuleState{};
}

}  // namespace cab::MGlobal
