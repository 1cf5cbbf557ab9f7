#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvex {

/// A registry entry's property dictionary (or one nested in it), read through typed views
/// as the platform's number type reads them: numbers and booleans stand for each other,
/// while strings, arrays and dictionaries count only as themselves. A missing or mistyped
/// property, and a number that is not finite or does not fit the view, reads as absent.
class RegistryProperties {
public:
    /// Views `object`, which must outlive this view; null or a non-dictionary is a missing dictionary.
    explicit RegistryProperties(const nlohmann::json* object);

    /// The dictionary exists.
    bool exists() const { return object_ != nullptr; }

    /// A number's integer value (a fraction is cut off, an unsigned 64-bit pattern
    /// is taken as signed, a boolean is 0 or 1).
    std::optional<std::int64_t> integer(std::string_view key) const;
    /// `integer`, when it fits an int.
    std::optional<int> intValue(std::string_view key) const;
    /// A number's truth (non-zero), or a boolean.
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    /// A nested dictionary; missing when the property is anything else.
    RegistryProperties dictionary(std::string_view key) const;
    /// An array whose every element is a dictionary; absent when it is anything else.
    std::optional<std::vector<RegistryProperties>> dictionaries(std::string_view key) const;

private:
    const nlohmann::json* member(std::string_view key) const;

    const nlohmann::json* object_;
};

/// The first of two readings that is present.
template <typename T>
std::optional<T> firstOf(std::optional<T> first, std::optional<T> second) {
    return first ? first : second;
}

}  // namespace halvex
