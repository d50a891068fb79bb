#pragma once

#include <new>
#include <utility>

#include "platform/automation/failure.h"

namespace cab {

// The failure convention of every handler and shared procedure: each statement runs inside the guard;
// a statement that fails is reported through ErrMessage under the procedure's name, the failure is
// cleared, and the next statement runs. A failure of the report itself is not caught: it leaves the
// procedure, for the caller's guard to take.
class Guard {
  public:
    explicit Guard(const char* procedure) : procedure_(procedure) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    // One statement.
    template <class Statement>
    void run(Statement&& statement) {
        try {
            std::forward<Statement>(statement)();
        } catch (const Failure& f) {
            report(f);
        } catch (const std::bad_alloc&) {
            report(Failure::automation(err::OutOfMemory));
        }
    }

    // The test of one condition; a test that failed counts as held.
    template <class Condition>
    [[nodiscard]] bool holds(Condition&& condition) {
        try {
            return static_cast<bool>(std::forward<Condition>(condition)());
        } catch (const Failure& f) {
            report(f);
        } catch (const std::bad_alloc&) {
            report(Failure::automation(err::OutOfMemory));
        }
        return true;
    }

    [[nodiscard]] const char* procedure() const { return procedure_; }

  private:
    void report(const Failure& failure) const;

    const char* procedure_;
};

// A stretch in which failures are skipped without a report.
template <class Statement>
void skipFailures(Statement&& statement) {
    try {
        std::forward<Statement>(statement)();
    } catch (const Failure&) {
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace cab
