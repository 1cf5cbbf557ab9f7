#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvex {

class SMCConnection;
struct SMCValue;

/// One row of the diagnostic report of the charging-control SMC keys.
struct SMCKeyReport {
    /// The four-character key.
    std::string key;
    /// The key could be read.
    bool exists = false;
    /// The SMC data type, or "-" when the key was not readable.
    std::string type;
    /// The data size in bytes, or 0.
    std::uint32_t size = 0;
    /// The formatted value, or "-".
    std::string value;
    /// Why the key was not readable; absent when it was read.
    std::optional<std::string> error;

    /// Rows are identified by their key.
    const std::string& id() const { return key; }

    bool operator==(const SMCKeyReport&) const = default;

    /// The row of a key that read as `read`.
    static SMCKeyReport readable(std::string key, const SMCValue& read);
    /// The row of a key that could not be read, with the reason.
    static SMCKeyReport unreadable(std::string key, std::string error);

    /// A value as the report shows it: floats with two decimals, four-byte values as
    /// "70 (0x00000046)", bytes as "8 (0x08)", anything else as hexadecimal bytes.
    static std::string formatValue(const SMCValue& read);

    /// One row per report key in its fixed order; every row says "SMC unavailable"
    /// without a connection.
    static std::vector<SMCKeyReport> build(SMCConnection* smc);
};

}  // namespace halvex
