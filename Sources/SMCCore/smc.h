#pragma once

// The procedural SMC layer: opens the AppleSMC user client and exchanges one 80-byte
// key record per call. Statuses are signed 32-bit: 0 success, -1 a null pointer
// argument, an I/O Kit code returned unchanged, 0x1000 | r for the controller's
// result byte r, 0x2000 and 0x2001 for a refused write.

#include <cstdint>

namespace halvex {

/// An opened AppleSMC user client; opaque to callers.
struct HXSMCHandle;

inline constexpr std::int32_t HXSMC_StatusNullArgument = -1;
inline constexpr std::int32_t HXSMC_StatusResultBase = 0x1000;
inline constexpr std::int32_t HXSMC_StatusSizeMismatch = 0x2000;
inline constexpr std::int32_t HXSMC_StatusTooLarge = 0x2001;

/// The key code of a NUL-terminated four-character key (first character most significant);
/// 0 for null or a string shorter than four characters.
std::uint32_t HXSMC_FourCC(const char* key);

/// Writes the four characters of `code` and a NUL into the 5-byte buffer `out` (null is ignored).
void HXSMC_FourCCString(std::uint32_t code, char* out);

/// Opens the SMC's user client; null when there is no SMC service or it cannot be opened.
HXSMCHandle* HXSMC_Open();

/// Closes a handle; null is ignored.
void HXSMC_Close(HXSMCHandle* handle);

/// Reads a key into `destination` (at most `destinationLength` bytes); reports the size
/// (capped at 32), type code and attribute byte through the out-pointers that are not null.
std::int32_t HXSMC_ReadKey(HXSMCHandle* handle, std::uint32_t key, std::uint8_t* destination,
                           std::uint32_t destinationLength, std::uint32_t* outSize, std::uint32_t* outType,
                           std::uint8_t* outAttributes);

/// Writes exactly the key's data size from `source`.
std::int32_t HXSMC_WriteKey(HXSMCHandle* handle, std::uint32_t key, const std::uint8_t* source,
                            std::uint32_t length);

/// The text of a status; codes without a fixed text are formatted into a per-thread
/// buffer that stays valid until the same thread formats the next one.
const char* HXSMC_ErrorString(std::int32_t status);

}  // namespace halvex
