#pragma once

#include <windows.h>

#include <guiddef.h>

namespace cab::com {

// What a failed early-bound call of ours left for its caller (our thread's error info), handed to
// the system's caller as its IErrorInfo; with nothing left, the system's is cleared.
void publishErrorInfo(REFIID iid);

}  // namespace cab::com
