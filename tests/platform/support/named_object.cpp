/*
 * Refuses each call and each name lookup, so typeName() is all it answers.
 */
#include "tests/platform/support/named_object.h"

namespace cab::testing {

HResult NamedObject::invoke(DispId, InvokeKind, std::span<Variant>, Variant*, ExcepInfo*) {
    return hr::MemberNotFound;
}

HResult NamedObject::idOfName(std::string_view, DispId&) {
    return hr::UnknownName;
}

}  // namespace cab::testing
