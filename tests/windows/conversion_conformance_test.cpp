// Our automation conversions against the system's VariantChangeTypeEx on the same rows: each row
// converts as the page converts it, or the row names what the system gives instead and why.
#include <windows.h>

#include <oleauto.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "platform/automation/late_binding.h"
#include "platform/com/variant_bridge.h"
#include "tests/platform/support/conversion_rows.h"
#include "tests/platform/support/variant_print.h"

namespace cab {
namespace {

using testing::ConversionRow;

struct Outcome {
    Variant value;
    std::int32_t error = 0;
    VarType type = 0;  // set where the system's result is of a type the page has no value of
};

// The system converts the row's source as a caller hands it over: a by-reference source as a
// reference into the caller's storage.
Outcome systemChangeType(const Variant& source, VarType target, LCID locale) {
    Outcome outcome;
    std::array<Variant, 1> wire{source};
    com::OutgoingArguments arguments;
    EXPECT_TRUE(arguments.build(wire, false).ok());
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = VariantChangeTypeEx(&result, &arguments.params()->rgvarg[0], locale, 0, target);
    if (FAILED(hr)) {
        outcome.error = failureOf(HResult{hr}, nullptr, "").number;
        return outcome;
    }
    if (com::fromSystem(result, outcome.value).failed()) {
        outcome.type = V_VT(&result);
        VARIANT number;
        VariantInit(&number);
        EXPECT_EQ(VariantChangeTypeEx(&number, &result, locale, 0, VT_R8), S_OK);
        outcome.value = Variant::r8(V_R8(&number));
    }
    VariantClear(&result);
    return outcome;
}

// Equal values, a NaN equal to a NaN.
bool sameValue(const Variant& a, const Variant& b) {
    if (a.type() == vt::R8 && b.type() == vt::R8 && std::isnan(a.r8()) && std::isnan(b.r8())) return true;
    return a == b;
}

class SystemConversion : public ::testing::TestWithParam<ConversionRow> {};

TEST_P(SystemConversion, GivesThePagesResultOrTheNamedDifference) {
    const ConversionRow& row = GetParam();
    std::int32_t error = row.error;
    Variant value = row.error == 0 ? row.expected : Variant();
    VarType type = 0;
    if (row.system) {
        SCOPED_TRACE(row.system->why);
        error = row.system->error;
        value = row.system->error == 0 ? row.system->value : Variant();
        type = row.system->type;
    }
    constexpr LCID EnglishUs = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
    for (const LCID locale : {LCID{LOCALE_INVARIANT}, EnglishUs}) {
        SCOPED_TRACE(locale == EnglishUs ? "en-US" : "invariant locale");
        const Outcome system = systemChangeType(row.source, row.target, locale);
        EXPECT_EQ(system.error, error);
        EXPECT_EQ(system.type, type);
        EXPECT_TRUE(sameValue(system.value, value)) << ::testing::PrintToString(system.value);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SystemConversion, ::testing::ValuesIn(testing::conversionRows()));

}  // namespace
}  // namespace cab
