#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/variant.h"

namespace cab::rt {

// A project's process variables, one per line:
//
//     # a comment
//     parameter<.aufloesung>         I2    1024
//     parameter<.maschinenbez_1>     BSTR  "Filler 1"
//     parameter<.liniendisplay>      BOOL  TRUE
//
// The name has no blanks; the type is one of I2, I4, UI1, BOOL, R4, R8, BSTR; the value must fit the
// type (BOOL: TRUE, FALSE, -1 or 0; BSTR: a quoted text with \" and \\ escapes, or one bare word).
// A name defined twice is an error.
struct VariableDefinition {
    std::string name;
    Variant value;
    int line = 0;
};

struct VariablesFileError {
    std::string file;
    int line = 0;  // 0 when the file as a whole failed
    std::string message;

    [[nodiscard]] std::string toString() const;
};

struct VariablesFile {
    std::vector<VariableDefinition> variables;
    std::optional<VariablesFileError> error;
};

inline constexpr const char* VariablesFileName = "process-variables.txt";
// Far more than a line's variables; a larger file is refused rather than read whole.
inline constexpr std::size_t MaxVariablesFileBytes = 16u << 20;

[[nodiscard]] VariablesFile parseVariables(std::string_view text, const std::string& fileName);
[[nodiscard]] VariablesFile readVariablesFile(const std::filesystem::path& path);

// The name the file gives a value's type ("I2", "BSTR", ...); null for a type the file cannot hold.
[[nodiscard]] const char* fileTypeName(VarType type);

// One value in the file's notation, for a given type name; nullopt with `why` filled when it does not fit.
[[nodiscard]] std::optional<Variant> parseTypedValue(std::string_view type, std::string_view text,
                                                     std::string& why);

}  // namespace cab::rt
