/*
 * Turns JSON into checked C++ values and automation variants, with every refusal thrown as a
 * FieldError that says where the bad value stands. The readers fetch a field through raw(), which
 * throws when it is missing, then test its type and range before converting it. Process values go
 * through variantOf(), which picks the variant type from the JSON type, or hands an object to
 * typedValueOf() for an exact type. That function reads its object with a JsonFields of its own,
 * so both paths share the same checks and wording.
 */
#include "host/json_fields.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/text/utf8.h"

namespace cab::host {
namespace {

using nlohmann::json;

std::string prefixed(const std::string& where, std::string_view message) {
    return where.empty() ? std::string(message) : where + ": " + std::string(message);
}

std::string range(auto min, auto max) {
    std::string low = std::to_string(min), high = std::to_string(max);
    return " from " + low + " to " + high;
}

// A whole JSON number within [min, max]; an unsigned one above the signed range is above every range.
bool wholeIn(const json& v, std::int64_t min, std::int64_t max) {
    if (!v.is_number_integer()) return false;
    // The parser stores 9223372036854775808 as unsigned, and reading it as a signed number would
    // make it negative and let it pass a range that starts below zero.
    if (v.is_number_unsigned() && !std::in_range<std::int64_t>(v.get<std::uint64_t>())) return false;
    const auto n = v.get<std::int64_t>();
    return n >= min && n <= max;
}

void checkText(const json& v, const std::string& field, std::size_t maxCharacters) {
    // The type is tested first because get_ref() throws the JSON library's own exception, not a
    // FieldError, when the value is no string.
    if (!v.is_string() || countCharacters(v.get_ref<const std::string&>()) > maxCharacters)
        throw FieldError(field + " must be a text of at most " + std::to_string(maxCharacters) +
                         " characters");
    if (v.get_ref<const std::string&>().find('\0') != std::string::npos)
        throw FieldError(field + " holds a NUL character");
}

Variant wholeNumberOf(const json& v) {
    // By size, 5 becomes an I2, 40000 an I4 and 3000000000 an R8. Large unsigned numbers leave
    // here, before the signed read below could change them.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max())
        return Variant::r8(static_cast<double>(v.get<std::uint64_t>()));
    const auto n = v.get<std::int64_t>();
    if (std::in_range<std::int16_t>(n)) return Variant::i2(static_cast<std::int16_t>(n));
    if (std::in_range<std::int32_t>(n)) return Variant::i4(static_cast<std::int32_t>(n));
    // Reached by numbers below the 32-bit range. A double holds whole numbers exactly only up to
    // 2^53 in size, so beyond that the value may be rounded.
    return Variant::r8(static_cast<double>(n));
}

Variant typedValueOf(const json& object, const std::string& where, std::size_t maxTextCharacters) {
    const JsonFields f(object, where, maxTextCharacters);
    f.noOthers({"type", "value"});
    const std::string type = f.text("type");
    const json& value = f.raw("value");
    auto need = [&](bool ok) {
        if (!ok) throw FieldError(prefixed(where, "the value does not fit the type " + type));
    };
    // EMPTY and NULL ignore what the value holds, but the field must be present, since raw() has
    // already thrown without it.
    if (type == "EMPTY") return Variant();
    if (type == "NULL") return Variant::null();
    if (type == "BSTR") {
        need(value.is_string());
        checkText(value, prefixed(where, "the value"), maxTextCharacters);
        return Variant::text(value.get<std::string>());
    }
    // The comma operator runs need() first, so the conversion is reached only when the value fits.
    if (type == "BOOL") return need(value.is_boolean()), Variant::boolean(value.get<bool>());
    if (type == "R8") return need(value.is_number()), Variant::r8(value.get<double>());
    if (type == "R4") {
        // The bound comes before the cast because a double beyond the float range, such as 1e39,
        // has no defined result as a float. Lost precision is accepted: 0.1 is simply rounded.
        need(value.is_number() && std::fabs(value.get<double>()) <= std::numeric_limits<float>::max());
        return Variant::r4(static_cast<float>(value.get<double>()));
    }
    // A number outside the range is refused, not wrapped: 32768 fails as an I2, and so does 5.0,
    // which JSON parsing stores as a floating-point number.
    if (type == "I2")
        return need(wholeIn(value, INT16_MIN, INT16_MAX)), Variant::i2(value.get<std::int16_t>());
    if (type == "I4")
        return need(wholeIn(value, INT32_MIN, INT32_MAX)), Variant::i4(value.get<std::int32_t>());
    if (type == "UI1") return need(wholeIn(value, 0, UINT8_MAX)), Variant::ui1(value.get<std::uint8_t>());
    throw FieldError(
        prefixed(where, "unknown type '" + type + "' (EMPTY, NULL, I2, I4, UI1, BOOL, R4, R8, BSTR)"));
}

}  // namespace

JsonFields::JsonFields(const json& object, std::string where, std::size_t maxTextCharacters)
    : object_(&object), where_(std::move(where)), maxText_(maxTextCharacters) {
    // Every other method relies on this check and uses the pointer as an object without testing
    // again.
    if (!object_->is_object()) throw FieldError(prefixed(where_, "must be an object"));
}

JsonFields JsonFields::parse(std::string_view body, std::size_t maxTextCharacters) {
    // The last argument turns the parser's exceptions off; malformed text comes back as a
    // discarded value instead.
    auto parsed = std::make_shared<const json>(json::parse(body, nullptr, false));
    if (parsed->is_discarded()) throw FieldError("the body is not valid JSON");
    // Tested before the constructor does it, so that the message speaks of the body.
    if (!parsed->is_object()) throw FieldError("the body must be a JSON object");
    JsonFields fields(*parsed, {}, maxTextCharacters);
    // The reader already points at the parsed JSON. Moving the shared pointer does not move the
    // JSON, so that address stays valid, and copies of the reader keep it alive together.
    fields.owned_ = std::move(parsed);
    return fields;
}

std::string JsonFields::field(std::string_view name) const {
    return prefixed(where_, "field '" + std::string(name) + "'");
}

void JsonFields::noOthers(std::initializer_list<std::string_view> known) const {
    for (const auto& [name, value] : object_->items()) {
        bool found = false;
        for (std::string_view k : known) found = found || k == name;
        if (!found) throw FieldError(prefixed(where_, "unknown field '" + name + "'"));
    }
}

bool JsonFields::has(std::string_view name) const {
    return object_->contains(name);
}

const json& JsonFields::raw(std::string_view name) const {
    const auto it = object_->find(name);
    if (it == object_->end()) throw FieldError(field(name) + " is missing");
    return *it;
}

std::int64_t JsonFields::wholeNumber(std::string_view name, std::int64_t min, std::int64_t max) const {
    const json& v = raw(name);
    if (!wholeIn(v, min, max)) throw FieldError(field(name) + " must be a whole number" + range(min, max));
    return v.get<std::int64_t>();
}

double JsonFields::number(std::string_view name, double min, double max) const {
    const json& v = raw(name);
    // Whole numbers pass too, so 5 is as good as 5.0; both ends of the range are allowed.
    if (!v.is_number() || v.get<double>() < min || v.get<double>() > max)
        throw FieldError(field(name) + " must be a number" + range(min, max));
    return v.get<double>();
}

bool JsonFields::boolean(std::string_view name) const {
    const json& v = raw(name);
    if (!v.is_boolean()) throw FieldError(field(name) + " must be true or false");
    return v.get<bool>();
}

bool JsonFields::boolean(std::string_view name, bool fallback) const {
    // The fallback replaces only a missing field. One that is present with the wrong type, null
    // included, still throws.
    return has(name) ? boolean(name) : fallback;
}

std::string JsonFields::text(std::string_view name) const {
    const json& v = raw(name);
    checkText(v, field(name), maxText_);
    return v.get<std::string>();
}

std::string JsonFields::text(std::string_view name, std::string fallback) const {
    return has(name) ? text(name) : std::move(fallback);
}

Variant JsonFields::value(std::string_view name) const {
    return variantOf(raw(name), field(name), maxText_);
}

Variant variantOf(const json& v, const std::string& where, std::size_t maxTextCharacters) {
    if (v.is_boolean()) return Variant::boolean(v.get<bool>());
    if (v.is_string()) {
        checkText(v, where, maxTextCharacters);
        return Variant::text(v.get<std::string>());
    }
    // Must come before is_number(), which is true for whole numbers as well: 5 becomes an I2 here,
    // while 5.0 goes on to become an R8.
    if (v.is_number_integer()) return wholeNumberOf(v);
    if (v.is_number()) return Variant::r8(v.get<double>());
    if (v.is_null()) return Variant::null();
    if (v.is_object()) return typedValueOf(v, where, maxTextCharacters);
    throw FieldError(
        prefixed(where, "must be a number, a text, true or false, null or {\"type\", \"value\"}"));
}

}  // namespace cab::host
