#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/automation/hresult.h"

namespace cab {

// Automation run-time error numbers that the page itself can raise.
namespace err {
inline constexpr std::int32_t InvalidCall = 5;
inline constexpr std::int32_t Overflow = 6;
inline constexpr std::int32_t OutOfMemory = 7;
inline constexpr std::int32_t SubscriptOutOfRange = 9;
inline constexpr std::int32_t DivisionByZero = 11;
inline constexpr std::int32_t TypeMismatch = 13;
inline constexpr std::int32_t FileNotFound = 53;
inline constexpr std::int32_t ObjectNotSet = 91;
inline constexpr std::int32_t InvalidUseOfNull = 94;
inline constexpr std::int32_t CantCreateObject = 429;
inline constexpr std::int32_t MemberNotSupported = 438;
inline constexpr std::int32_t WrongArgumentCount = 450;
inline constexpr std::int32_t InvalidPicture = 481;
}  // namespace err

// The HRESULT that carries automation error `number` (FACILITY_CONTROL), as objects return it.
constexpr HResult hresultForError(std::int32_t number) {
    return HResult{static_cast<std::int32_t>(0x800A0000u | (static_cast<std::uint32_t>(number) & 0xFFFFu))};
}
// True for such an HRESULT: its low 16 bits are the error number.
constexpr bool carriesError(HResult hr) {
    return (static_cast<std::uint32_t>(hr.code) & 0xFFFF0000u) == 0x800A0000u;
}
// What a component returns for an argument that does not convert with error `number`: an overflow
// (6) as DISP_E_OVERFLOW, every other as DISP_E_TYPEMISMATCH.
constexpr HResult hresultForConversion(std::int32_t number) {
    return number == err::Overflow ? hr::Overflow : hr::TypeMismatch;
}

// A run-time failure: what a failed statement leaves behind. It travels as a C++ exception
// from the failed call to the guard of the procedure that made it.
struct Failure {
    std::int32_t number = 0;
    std::string description;
    std::string source;

    // One of the caller's own failures, with automation's usual English text; without a source the
    // procedure that reports it names its own project.
    static Failure automation(std::int32_t number, std::string source = {});
    // A failed call: the HRESULT itself is the number.
    static Failure fromHresult(HResult hr, std::string description, std::string source);

    friend bool operator==(const Failure&, const Failure&) = default;
};

// The usual English text for an automation error number, or "Application-defined or object-defined error".
[[nodiscard]] std::string_view automationErrorText(std::int32_t number);

// The system's text for a common HRESULT, or "Automation error".
[[nodiscard]] std::string_view hresultText(HResult hr);

}  // namespace cab
