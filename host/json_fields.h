#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/automation/variant.h"

namespace cab::host {

// A field of a JSON object that is missing, of the wrong type or out of range; the message names it.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a JSON object field by field, each checked, for the scenario files and the server's requests
// alike. A bad field throws FieldError: "line.json: step 2 (tick): field 'count' must be a whole
// number from 0 to 100000", where the part before "field" is the reader's `where`.
class JsonFields {
  public:
    // The fields of `object`, which must outlive the reader. Throws FieldError when it is no object.
    // Texts may hold up to `maxTextCharacters` characters.
    JsonFields(const nlohmann::json& object, std::string where, std::size_t maxTextCharacters);
    // A request body, kept by the reader: it must be a JSON object.
    static JsonFields parse(std::string_view body, std::size_t maxTextCharacters);

    // Refuses any field not named in `known`: a misspelt field is a mistake, not a default.
    void noOthers(std::initializer_list<std::string_view> known) const;

    [[nodiscard]] bool has(std::string_view name) const;
    // A whole number from min to max.
    template <class T = std::int64_t>
    [[nodiscard]] T integer(std::string_view name, std::int64_t min, std::int64_t max) const {
        return static_cast<T>(wholeNumber(name, min, max));
    }
    template <class T = std::int64_t>
    [[nodiscard]] T integer(std::string_view name, std::int64_t min, std::int64_t max, T fallback) const {
        return has(name) ? integer<T>(name, min, max) : fallback;
    }
    // Any number from min to max.
    [[nodiscard]] double number(std::string_view name, double min, double max) const;
    [[nodiscard]] bool boolean(std::string_view name) const;
    [[nodiscard]] bool boolean(std::string_view name, bool fallback) const;
    // A text of at most the reader's number of characters, with no NUL in it.
    [[nodiscard]] std::string text(std::string_view name) const;
    [[nodiscard]] std::string text(std::string_view name, std::string fallback) const;
    // A process variable's value, by the rule of variantOf().
    [[nodiscard]] Variant value(std::string_view name) const;
    // The field as it is, of any type.
    [[nodiscard]] const nlohmann::json& raw(std::string_view name) const;

    [[nodiscard]] const std::string& where() const { return where_; }
    // "where: field 'name'", how messages about the field start.
    [[nodiscard]] std::string field(std::string_view name) const;

  private:
    [[nodiscard]] std::int64_t wholeNumber(std::string_view name, std::int64_t min, std::int64_t max) const;

    std::shared_ptr<const nlohmann::json> owned_;  // a parsed body
    const nlohmann::json* object_;
    std::string where_;
    std::size_t maxText_;
};

// A process variable's value as JSON gives it: true or false as a BOOL; a whole number as an I2 when
// it fits 16 bits, else an I4 when it fits 32, else an R8 (as automation types a literal); any other
// number as an R8; a text (up to maxTextCharacters characters, no NUL) as a BSTR; null as NULL; or
// {"type": "I2", "value": 5} for an exact type (EMPTY, NULL, I2, I4, UI1, BOOL, R4, R8, BSTR).
// Anything else throws FieldError, its message starting with `where`.
[[nodiscard]] Variant variantOf(const nlohmann::json& value, const std::string& where,
                                std::size_t maxTextCharacters);

}  // namespace cab::host
