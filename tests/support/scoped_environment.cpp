/*
 * Copies a variable's old value before changing it, because getenv's pointer may not outlive the
 * change, and restores it on destruction.
 */
#include "tests/support/scoped_environment.h"

#include <cstdlib>

#include "platform/os/system_services.h"

namespace cab::test {

ScopedEnvironment::ScopedEnvironment(std::string name, const char* value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) before_ = old;
    os::system::setEnvironment(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() {
    // A variable that was not set before is unset again.
    os::system::setEnvironment(name_, before_ ? before_->c_str() : nullptr);
}

}  // namespace cab::test
