#pragma once

#include <cstdint>

namespace halvex::iokit {

/// The status of an I/O Kit call: 0 on success, else a code of the I/O Kit's error family.
using IOReturn = std::int32_t;

namespace detail {
constexpr IOReturn common(std::uint32_t code) {
    return static_cast<IOReturn>(0xe0000000u | code);
}
}  // namespace detail

inline constexpr IOReturn kIOReturnSuccess = 0;
inline constexpr IOReturn kIOReturnError = detail::common(0x2bc);
inline constexpr IOReturn kIOReturnNoMemory = detail::common(0x2bd);
inline constexpr IOReturn kIOReturnNoDevice = detail::common(0x2c0);
inline constexpr IOReturn kIOReturnNotPrivileged = detail::common(0x2c1);
inline constexpr IOReturn kIOReturnBadArgument = detail::common(0x2c2);
inline constexpr IOReturn kIOReturnUnsupported = detail::common(0x2c7);
inline constexpr IOReturn kIOReturnNotOpen = detail::common(0x2cd);
inline constexpr IOReturn kIOReturnNotPermitted = detail::common(0x2e2);
inline constexpr IOReturn kIOReturnNotResponding = detail::common(0x2ed);
inline constexpr IOReturn kIOReturnNotFound = detail::common(0x2f0);

}  // namespace halvex::iokit
