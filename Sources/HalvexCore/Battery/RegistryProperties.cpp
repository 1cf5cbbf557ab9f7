/*
 * Reads JSON values as typed properties without failing on what is missing. The constructor turns
 * anything but an object into null, and member() answers null both for such a view and for an
 * unknown key, so nested lookups can be chained with no check between them. Views hold a pointer
 * into the JSON rather than a copy, so the document has to stay in place and unchanged while they
 * are used.
 */
#include "HalvexCore/Battery/RegistryProperties.h"

#include <cmath>
#include <limits>

namespace halvex {
namespace {

/// 2^63: the first double past the signed 64-bit range.
constexpr double twoToThe63 = 9223372036854775808.0;

// For example, 18446744073709551615 reads as -1, -2.7 as -2 and true as 1.
std::optional<std::int64_t> integerOf(const nlohmann::json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    // The registry keeps signed counts as unsigned 64-bit patterns; read back, they are signed.
    if (value.is_number_unsigned()) return static_cast<std::int64_t>(value.get<std::uint64_t>());
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double truncated = std::trunc(value.get<double>());
        // Tested before the cast, because converting a double outside the target's range is
        // undefined. The bounds differ since -2^63 itself fits and 2^63 does not.
        if (!std::isfinite(truncated) || truncated < -twoToThe63 || truncated >= twoToThe63)
            return std::nullopt;
        return static_cast<std::int64_t>(truncated);
    }
    return std::nullopt;
}

}  // namespace

RegistryProperties::RegistryProperties(const nlohmann::json* object)
    : object_(object != nullptr && object->is_object() ? object : nullptr) {}

const nlohmann::json* RegistryProperties::member(std::string_view key) const {
    if (object_ == nullptr) return nullptr;
    const auto found = object_->find(key);
    return found == object_->end() ? nullptr : &*found;
}

std::optional<std::int64_t> RegistryProperties::integer(std::string_view key) const {
    const auto* value = member(key);
    return value == nullptr ? std::nullopt : integerOf(*value);
}

std::optional<int> RegistryProperties::intValue(std::string_view key) const {
    const auto value = integer(key);
    // Checked in 64 bits before narrowing: 3000000000 reads as absent instead of wrapping to a
    // negative number.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

std::optional<bool> RegistryProperties::boolean(std::string_view key) const {
    const auto* value = member(key);
    if (value == nullptr) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number_integer()) return value->get<std::int64_t>() != 0;
    if (value->is_number_float()) {
        // Compared as a double rather than through integerOf, which would cut 0.5 to 0 and make it
        // false. NaN needs its own test because it compares unequal to zero and would read as
        // true.
        const double number = value->get<double>();
        if (std::isnan(number)) return std::nullopt;
        return number != 0;
    }
    return std::nullopt;
}

std::optional<std::string> RegistryProperties::string(std::string_view key) const {
    const auto* value = member(key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

RegistryProperties RegistryProperties::dictionary(std::string_view key) const {
    return RegistryProperties(member(key));
}

std::optional<std::vector<RegistryProperties>> RegistryProperties::dictionaries(std::string_view key) const {
    const auto* value = member(key);
    if (value == nullptr || !value->is_array()) return std::nullopt;
    std::vector<RegistryProperties> elements;
    for (const auto& element : *value) {
        // One element of another type makes the whole list absent, so callers don't get a
        // shortened one. An empty array is present and gives an empty vector.
        if (!element.is_object()) return std::nullopt;
        elements.emplace_back(&element);
    }
    return elements;
}

}  // namespace halvex
