#pragma once

#include <cstdint>

namespace cab {

// A call result the way COM spells it: negative is a failure, the code says which.
struct [[nodiscard]] HResult {
    std::int32_t code = 0;

    [[nodiscard]] constexpr bool ok() const { return code >= 0; }
    [[nodiscard]] constexpr bool failed() const { return code < 0; }
    friend constexpr bool operator==(HResult, HResult) = default;
};

constexpr HResult hresultOf(std::uint32_t bits) {
    return HResult{static_cast<std::int32_t>(bits)};
}

namespace hr {
inline constexpr HResult Ok{0};
inline constexpr HResult False{1};
inline constexpr HResult Fail = hresultOf(0x80004005u);
inline constexpr HResult NoInterface = hresultOf(0x80004002u);
inline constexpr HResult Pointer = hresultOf(0x80004003u);
inline constexpr HResult InvalidArg = hresultOf(0x80070057u);
inline constexpr HResult OutOfMemory = hresultOf(0x8007000Eu);
inline constexpr HResult FileNotFound = hresultOf(0x80070002u);
inline constexpr HResult AccessDenied = hresultOf(0x80070005u);
inline constexpr HResult ModuleNotFound = hresultOf(0x8007007Eu);      // no such library file
inline constexpr HResult ProcNotFound = hresultOf(0x8007007Fu);        // the library lacks an entry point
inline constexpr HResult BadExeFormat = hresultOf(0x800700C1u);        // the file is no library that loads
inline constexpr HResult MemberNotFound = hresultOf(0x80020003u);      // DISP_E_MEMBERNOTFOUND
inline constexpr HResult UnknownName = hresultOf(0x80020006u);         // DISP_E_UNKNOWNNAME
inline constexpr HResult TypeMismatch = hresultOf(0x80020005u);        // DISP_E_TYPEMISMATCH
inline constexpr HResult Overflow = hresultOf(0x8002000Au);            // DISP_E_OVERFLOW
inline constexpr HResult BadIndex = hresultOf(0x8002000Bu);            // DISP_E_BADINDEX
inline constexpr HResult BadParamCount = hresultOf(0x8002000Eu);       // DISP_E_BADPARAMCOUNT
inline constexpr HResult Exception = hresultOf(0x80020009u);           // DISP_E_EXCEPTION
inline constexpr HResult ClassNotAvailable = hresultOf(0x80040111u);   // CLASS_E_CLASSNOTAVAILABLE
inline constexpr HResult ClassNotRegistered = hresultOf(0x80040154u);  // REGDB_E_CLASSNOTREG
inline constexpr HResult NoAggregation = hresultOf(0x80040110u);       // CLASS_E_NOAGGREGATION
inline constexpr HResult ReadRegistryDb = hresultOf(0x80040150u);      // REGDB_E_READREGDB
inline constexpr HResult WriteRegistryDb = hresultOf(0x80040151u);     // REGDB_E_WRITEREGDB
inline constexpr HResult TypeLibRegister = hresultOf(0x80029C4Au);     // TYPE_E_REGISTRYACCESS
}  // namespace hr

}  // namespace cab
