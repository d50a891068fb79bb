#include "services/module_state.h"

namespace cab::MGlobal {

ModuleState& state() {
    static ModuleState s;
    return s;
}

void resetModuleState() { state() = ModuleState{}; }

}  // namespace cab::MGlobal
