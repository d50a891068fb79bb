#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/automation/dispatch.h"
#include "platform/automation/vartype.h"

namespace cab::rt {

inline const Guid CLSID_RuntimeService = Guid::of("{133D1773-E8CD-11D1-BBA7-0060082BF884}");
inline const Guid IID_RuntimeService = Guid::of("{133D1772-E8CD-11D1-BBA7-0060082BF884}");

// The runtime's screens, alarm statistics and project paths. A dual interface: its own slots follow
// the seven of the dispatch interface in this order.
class RuntimeService : public Dispatch {
  public:
    // Slot 1. Asks the runtime to change to screen `screen`; returns at once.
    virtual HResult OpenScreen(std::int16_t screen) = 0;
    // Slot 2. Alarm statistics of (`group`, `kind`): the runtime fills `first` and `second` and says
    // in `valid` whether it had data; outputs it has nothing for are left as they were.
    virtual HResult QueryState(std::int16_t group, std::int16_t kind, std::int32_t* first,
                               std::int32_t* second, VariantBool* valid) = 0;
    // Slots 3 to 5 belong to the runtime and are not used by pages.
    virtual HResult Reserved3() = 0;
    virtual HResult Reserved4() = 0;
    virtual HResult Reserved5() = 0;
    // Slot 6. The path to open for `file`, a name relative to the project folder.
    virtual HResult MapPath(std::string_view file, std::string* path) = 0;
};

}  // namespace cab::rt
