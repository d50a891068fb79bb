#include "services/guard.h"

#include <string>

#include "services/err_message.h"

namespace cab {

void Guard::report(const Failure& failure) const {
    double number = failure.number;
    std::string description = failure.description;
    std::string source = failure.source;
    std::string procedure = procedure_;
    MGlobal::ErrMessage(number, description, source, procedure);
}

}  // namespace cab
