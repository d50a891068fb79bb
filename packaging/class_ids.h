#pragma once

#include "platform/automation/guid.h"

namespace cab::packaging {

// The page's class identity and type library, as hosts find them in the registry.
inline const Guid CLSID_Cabinet = Guid::of("{14FE31CA-3B05-11D4-8AFA-0020CB081F7A}");
inline const Guid LIBID_Cabinet = Guid::of("{14FE31C7-3B05-11D4-8AFA-0020CB081F7A}");
// `_Cabinet`, the default interface, and `__Cabinet`, the event interface, of the type library.
inline const Guid IID_CabinetInterface = Guid::of("{3672F44E-A9FC-47E1-AB63-C90D5190E563}");
inline const Guid DIID_CabinetEvents = Guid::of("{6E5B3B27-C511-43D4-B81E-B1E5841AAEE9}");
inline constexpr const char* ProgId_Cabinet = "XOrm_Cabinet.Cabinet";

}  // namespace cab::packaging
