#pragma once

#include <string>

namespace cab::MGlobal {

// Hands one failure report to the error log: creates the log object for the first report after
// load (and whenever none is held), calls its "ErrMessage" by name with the number, description,
// source and procedure by reference and the first-report flag, and counts the delivered report.
// Failures are not caught here: a report that could not be delivered is not counted and leaves the
// caller as a failure of its own.
void ErrMessage(double& number, std::string& description, std::string& source, std::string& procedure);

// Shutdown's part: when a report was ever made, calls the log's "CloseMe" and releases the log,
// skipping any failure silently.
void CloseErrorLog();

}  // namespace cab::MGlobal
