#pragma once

#include <ostream>

#include "platform/automation/variant.h"

namespace cab {

// How GoogleTest shows a variant in a failure: its value and its type flag.
inline void PrintTo(const Variant& v, std::ostream* os) {
    *os << v.describe() << " (" << varTypeName(v.type()) << ")";
}

}  // namespace cab
