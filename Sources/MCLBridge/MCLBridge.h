#pragma once

// The procedural bridge to the system's native charge limit: four plain functions over
// the platform's smart-charge client. The client class is looked up once per process;
// every call makes a client of its own.

#include <cstddef>
#include <cstdint>

namespace halvex {

/// Bytes of the status record's error text, its terminating NUL included.
inline constexpr std::size_t HX_MCL_ErrorTextSize = 256;

/// The status record: 272 bytes, fields in native byte order.
struct HX_MCL_StatusRecord {
    /// Non-zero when the client reports the native limit as supported.
    std::int32_t supported;
    /// Non-zero when the native limit is enabled.
    std::int32_t enabled;
    /// The applied limit in percent; -1 when there is none or it was not read.
    std::int32_t limit;
    /// The code of the client's error; -1 when the framework is unavailable; else 0.
    std::int32_t errorCode;
    /// NUL-terminated UTF-8; empty when there is no error.
    char errorText[HX_MCL_ErrorTextSize];
};

static_assert(sizeof(HX_MCL_StatusRecord) == 272);
static_assert(offsetof(HX_MCL_StatusRecord, supported) == 0);
static_assert(offsetof(HX_MCL_StatusRecord, enabled) == 4);
static_assert(offsetof(HX_MCL_StatusRecord, limit) == 8);
static_assert(offsetof(HX_MCL_StatusRecord, errorCode) == 12);
static_assert(offsetof(HX_MCL_StatusRecord, errorText) == 16);

/// Fills `record` with the native limit's state; -1 for a null record, else 0.
std::int32_t HX_MCL_ReadStatus(HX_MCL_StatusRecord* record);

// The three changes: 0 on success; -1 on failure, with the error's text written
// NUL-terminated (cut to fit, never inside a character) into `errorBuffer` when it is
// not null and `bufferSize` is not 0.

/// Sets the limit in percent.
std::int32_t HX_MCL_SetLimit(std::int32_t limit, char* errorBuffer, std::size_t bufferSize);
std::int32_t HX_MCL_Enable(char* errorBuffer, std::size_t bufferSize);
std::int32_t HX_MCL_Disable(char* errorBuffer, std::size_t bufferSize);

}  // namespace halvex
