/*
 * Turns the charging-control SMC keys into display rows, one per key, for diagnostics. Each key is
 * read in turn and its value formatted by type and size; a key that fails yields a row with the
 * reason instead, so one failure does not end the report.
 */
#include "HalvexCore/Hardware/SMCKeyReport.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "HalvexCore/Hardware/ChargeControlKeys.h"
#include "HalvexCore/Hardware/HardwareMessages.h"
#include "HalvexCore/SMC/SMCConnection.h"

namespace halvex {
namespace {

constexpr const char* notAvailable = "-";

// The largest float needs 39 digits before the point, so sign, point and decimals still fit in 64
// characters and the conversion cannot run out of room.
std::string twoDecimals(float value) {
    // Not printf: the application may run under a locale with a decimal comma.
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                      static_cast<double>(value), std::chars_format::fixed, 2);
    return std::string(buffer.data(), result.ptr);
}

// The longest result, "4294967295 (0xffffffff)", has 23 characters and fits the buffer.
std::string decimalAndHex(std::uint32_t value, int hexDigits) {
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%u (0x%0*x)", value, hexDigits, value);
    return buffer.data();
}

}  // namespace

SMCKeyReport SMCKeyReport::readable(std::string key, const SMCValue& read) {
    return SMCKeyReport{std::move(key), true, read.type, read.size, formatValue(read), std::nullopt};
}

SMCKeyReport SMCKeyReport::unreadable(std::string key, std::string error) {
    return SMCKeyReport{std::move(key), false, notAvailable, 0, notAvailable, std::move(error)};
}

std::string SMCKeyReport::formatValue(const SMCValue& read) {
    // Tested before the size, because a float is four bytes too: 1.0 would otherwise show as
    // 1065353216 (0x3f800000).
    if (read.type == "flt") {
        if (const auto value = read.floatLittleEndian()) return twoDecimals(*value);
    }
    if (read.size == 4) {
        if (const auto value = read.uint32LittleEndian()) return decimalAndHex(*value, 8);
    }
    if (read.size == 1) {
        if (const auto value = read.uint8()) return decimalAndHex(*value, 2);
    }
    // Also reached when a decoder above returns nothing, so the raw bytes still show.
    return read.hexString();
}

std::vector<SMCKeyReport> SMCKeyReport::build(SMCConnection* smc) {
    std::vector<SMCKeyReport> rows;
    rows.reserve(ChargeControlKeys::reportKeys.size());
    for (const std::string_view key : ChargeControlKeys::reportKeys) {
        // Without a connection the rows are still made, so the report keeps its length and order.
        if (smc == nullptr) {
            rows.push_back(unreadable(std::string(key), std::string(HardwareMessages::smcUnavailable)));
            continue;
        }
        try {
            rows.push_back(readable(std::string(key), smc->read(key, false)));
        } catch (const SMCError& error) {
            rows.push_back(unreadable(std::string(key), error.description()));
        } catch (const std::exception& error) {
            rows.push_back(unreadable(std::string(key), error.what()));
        }
    }
    return rows;
}

}  // namespace halvex
