#pragma once

#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/JsonInteger.h"

namespace halvex {

/// Readers for the forgiving stored forms: each gives nothing for a value of
/// the wrong type, so that the caller can fall back to a default.

inline std::optional<bool> jsonBool(const nlohmann::json& value) {
    if (!value.is_boolean()) return std::nullopt;
    return value.get<bool>();
}

/// An integer token that fits an int; 90.5, 90.0, true and "90" are not.
inline std::optional<int> jsonInt(const nlohmann::json& value) {
    const auto number = jsonInteger(value);
    if (!number || *number < INT_MIN || *number > INT_MAX) return std::nullopt;
    return static_cast<int>(*number);
}

/// Any JSON number that is finite (a parsed 1e999 is not).
inline std::optional<double> jsonFiniteNumber(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    const double number = value.get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

inline std::optional<std::string> jsonString(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

/// `object[key]` as `read` gives it, or `fallback` when the key is missing or
/// `read` gives nothing.
template <typename T, typename Read>
T jsonFieldOr(const nlohmann::json& object, const char* key, T fallback, Read read) {
    const auto found = object.find(key);
    if (found == object.end()) return fallback;
    return read(*found).value_or(std::move(fallback));
}

/// `object[key]` as `read` gives it; nothing when the key is missing.
template <typename Read>
auto jsonRequired(const nlohmann::json& object, const char* key, Read read) -> decltype(read(object)) {
    const auto found = object.find(key);
    if (found == object.end()) return std::nullopt;
    return read(*found);
}

/// Reads a key that may be left out into `field`: a missing or null key leaves it
/// empty; false when the key holds a value that `read` rejects.
template <typename T, typename Read>
bool jsonOptional(const nlohmann::json& object, const char* key, std::optional<T>& field, Read read) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        field.reset();
        return true;
    }
    field = read(*found);
    return field.has_value();
}

/// The case among `cases` whose raw value (found by the `rawValue` overload of
/// its type) is exactly `raw`, letter case included.
template <typename Case, std::size_t count>
std::optional<Case> caseNamed(const std::array<Case, count>& cases, std::string_view raw) {
    for (const Case item : cases) {
        if (rawValue(item) == raw) return item;
    }
    return std::nullopt;
}

/// A string that `named` knows as one of its cases.
template <typename Case, std::optional<Case> (*named)(std::string_view)>
std::optional<Case> jsonCase(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    return named(value.get_ref<const std::string&>());
}

/// An array whose every element `read` accepts; one rejected element rejects the whole list.
template <typename Read>
auto jsonList(const nlohmann::json& value, Read read)
    -> std::optional<std::vector<typename decltype(read(value))::value_type>> {
    if (!value.is_array()) return std::nullopt;
    std::vector<typename decltype(read(value))::value_type> list;
    list.reserve(value.size());
    for (const auto& element : value) {
        auto item = read(element);
        if (!item) return std::nullopt;
        list.push_back(std::move(*item));
    }
    return list;
}

}  // namespace halvex
