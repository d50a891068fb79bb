#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "platform/automation/variant.h"

namespace cab::testing {

// What the system's own conversion (VariantChangeTypeEx with no flags, in the invariant locale and
// in US English alike) gives for a row where the page deliberately converts otherwise, and why.
struct SystemResult {
    Variant value;           // when error is 0
    std::int32_t error = 0;  // the run-time error number its failure reads as
    VarType type = 0;        // a type the page has no value of (a Date), with value as a Double
    const char* why = "";
};

// One boundary row of the automation conversions: the source, the by-value target type, and the
// page's result (a value, or the error number).
struct ConversionRow {
    Variant source;
    VarType target;
    Variant expected;  // when error is 0
    std::int32_t error = 0;
    std::optional<SystemResult> system;  // only where the system's conversion differs on purpose
};

// The rows, sources by reference pointing at storage that lives as long as the program.
[[nodiscard]] std::vector<ConversionRow> conversionRows();

void PrintTo(const ConversionRow& row, std::ostream* os);

}  // namespace cab::testing
