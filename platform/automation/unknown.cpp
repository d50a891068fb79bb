/*
 * Answers for the root identity, where Dispatch's own lookup ends.
 */
#include "platform/automation/unknown.h"

namespace cab {

void* Unknown::queryInterface(const Guid& iid) {
    return iid == IID_IUnknown ? this : nullptr;
}

}  // namespace cab
