/*
 * Turns an error number or an HRESULT into a Failure that a caller can throw. Both factories take
 * their default wording from the two lookup functions, which return views of string literals, so
 * that text stays valid after the call. The factories copy it into strings the Failure owns.
 */
#include "platform/automation/failure.h"

#include <utility>

namespace cab {

std::string_view automationErrorText(std::int32_t number) {
    switch (number) {
        case err::InvalidCall:
            return "Invalid procedure call or argument";
        case err::Overflow:
            return "Overflow";
        case err::OutOfMemory:
            return "Out of memory";
        case err::SubscriptOutOfRange:
            return "Subscript out of range";
        case err::DivisionByZero:
            return "Division by zero";
        case err::TypeMismatch:
            return "Type mismatch";
        case err::FileNotFound:
            return "File not found";
        case err::ObjectNotSet:
            return "Object variable or With block variable not set";
        case err::InvalidUseOfNull:
            return "Invalid use of Null";
        case err::CantCreateObject:
            return "ActiveX component can't create object";
        case err::MemberNotSupported:
            return "Object doesn't support this property or method";
        case err::WrongArgumentCount:
            return "Wrong number of arguments or invalid property assignment";
        case err::InvalidPicture:
            return "Invalid picture";
        default:
            // An unlisted number still gets a text, and Failure::automation keeps the number
            // itself: 1000 stays 1000 under this wording.
            return "Application-defined or object-defined error";
    }
}

// Matches the whole code and does not unpack an error number carried in the low 16 bits.
std::string_view hresultText(HResult h) {
    if (h == hr::Fail) return "Unspecified error";
    if (h == hr::NoInterface) return "No such interface supported";
    if (h == hr::Pointer) return "Invalid pointer";
    if (h == hr::InvalidArg) return "The parameter is incorrect.";
    if (h == hr::OutOfMemory) return "Not enough storage is available to complete this operation.";
    if (h == hr::FileNotFound) return "The system cannot find the file specified.";
    if (h == hr::AccessDenied) return "Access is denied.";
    if (h == hr::ClassNotRegistered) return "Class not registered";
    if (h == hr::ClassNotAvailable) return "ClassFactory cannot supply requested class";
    if (h == hr::BadParamCount) return "Invalid number of parameters.";
    return "Automation error";
}

Failure Failure::automation(std::int32_t number, std::string source) {
    return Failure{number, std::string(automationErrorText(number)), std::move(source)};
}

Failure Failure::fromHresult(HResult h, std::string description, std::string source) {
    // A description passed in wins; the lookup fills in only for an empty one, and has to run
    // before the description is moved from below.
    if (description.empty()) description = std::string(hresultText(h));
    // The source is passed on as given, even when it is empty.
    return Failure{h.code, std::move(description), std::move(source)};
}

}  // namespace cab
