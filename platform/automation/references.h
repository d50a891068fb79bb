#pragma once

#include <utility>

#include "platform/automation/dispatch.h"

namespace cab {

// The reference `object` is given up by the one who held it; the release is recorded with the
// object's type name and the references it has left. Nothing happens for none.
void releaseHeld(Dispatch* object);

// `Set held = Nothing`: the page lets go of what `held` refers to, and the trace shows it.
template <class T>
void setNothing(Ref<T>& held) {
    releaseHeld(held.detach());
}

// `Set held = value`: `held` takes `value`, then lets go of what it referred to before.
template <class T>
void setReference(Ref<T>& held, Ref<T> value) {
    T* before = held.detach();
    held = std::move(value);
    releaseHeld(before);
}

}  // namespace cab
