#include "services/guard.h"

#include <string>

#include "services/err_message.h"

namespace cab {

void Guard::report(const Failure& failure) const {
    double number = failure.number;
    std::string description = failure.description;
    // The run-time names the page's project as the source of the page's own failures.
    std::string source = failure.source.empty() ? std::string("XOrm_Cabinet") : failure.source;
    std::string procedure = procedure_;
    MGlobal::ErrMessage(number, description, source, procedure);
}

}  // namespace cab
