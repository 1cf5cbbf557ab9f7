#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Date.h"

namespace halvex {

/// A preference could not be stored; the text says why.
class UserDefaultsError : public std::runtime_error {
public:
    explicit UserDefaultsError(const std::string& message) : std::runtime_error(message) {}
};

/// The user's preferences for one domain, kept as one JSON file
/// "<folder>/<domain>.json": an object whose keys hold typed entries such as
/// {"type": "date", "value": 786000000.5}. The types are "bool", "integer",
/// "double", "string", "date" (seconds since 2001-01-01), "data" (base64) and
/// "json" (any JSON value).
///
/// A value stored under one type reads as absent under any other. A file that
/// cannot be read as such a JSON object (or is larger than 16 MiB) reads as empty; an
/// entry that cannot be read (a number out of range, a text that is not UTF-8) reads
/// as absent and costs no other entry. Before the next change replaces such a file, it
/// is kept beside as "<file>.corrupt-<unix time>" and logged. Anything but a regular file reads as
/// empty and is never waited on. Every change rewrites the whole file at once
/// (temporary file, flush, rename), and changes made by other instances or
/// programs are picked up before reading or changing. Thread-safe.
class UserDefaults {
public:
    /// The application's own domain.
    static constexpr char defaultDomain[] = "com.halvex.app";

    /// Throws UserDefaultsError when `domain` is not a plain file name.
    explicit UserDefaults(std::string folder, std::string domain = defaultDomain);

    /// The default domain in the default folder (see `defaultFolder()`), one
    /// instance per folder for the life of the process.
    static UserDefaults& standard();
    /// "$XDG_CONFIG_HOME/halvex", else "$HOME/.config/halvex" (relative values
    /// are ignored, as the base-directory rules say).
    static std::string defaultFolder();

    /// The domain's file.
    const std::string& path() const { return path_; }

    std::optional<bool> boolValue(std::string_view key) const;
    std::optional<std::int64_t> integerValue(std::string_view key) const;
    std::optional<double> doubleValue(std::string_view key) const;
    std::optional<std::string> stringValue(std::string_view key) const;
    std::optional<Date> dateValue(std::string_view key) const;
    std::optional<std::vector<std::uint8_t>> dataValue(std::string_view key) const;
    std::optional<nlohmann::json> jsonValue(std::string_view key) const;
    /// True when the key holds anything, readable or not.
    bool contains(std::string_view key) const;

    // Each change is on disk when it returns; on failure it throws
    // UserDefaultsError and the stored values stay as they were.
    void setBool(std::string_view key, bool value);
    void setInteger(std::string_view key, std::int64_t value);
    /// Throws UserDefaultsError for a value that is not finite.
    void setDouble(std::string_view key, double value);
    void setString(std::string_view key, std::string_view value);
    /// Throws UserDefaultsError for a date that is not finite.
    void setDate(std::string_view key, Date value);
    void setData(std::string_view key, std::span<const std::uint8_t> value);
    void setJSON(std::string_view key, const nlohmann::json& value);
    void remove(std::string_view key);
    /// Stores under `to` exactly what `from` holds, readable or not, so that a
    /// value can be kept aside before it is replaced; nothing when `from` is empty.
    void copyEntry(std::string_view from, std::string_view to);

private:
    struct Cache;

    std::optional<nlohmann::json> entryValue(std::string_view key, std::string_view type) const;
    void store(std::string_view key, std::string_view type, nlohmann::json value);

    std::string folder_;
    std::string path_;
    std::shared_ptr<Cache> cache_;  // shared by every instance on the same file
};

}  // namespace halvex
