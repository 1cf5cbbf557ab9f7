#pragma once

#include <cstdint>
#include <string_view>

#include "Platform/IOKit/IOReturn.h"

// Power-management assertions, held by the simulated laptop on behalf of this process
// and dropped by it when the process goes away.
namespace halvex::iokit {

/// An assertion's identifier; 0 is none.
using AssertionID = std::uint32_t;

inline constexpr std::uint32_t kAssertionLevelOff = 0;
inline constexpr std::uint32_t kAssertionLevelOn = 255;

inline constexpr std::string_view kAssertionPreventSystemSleep = "PreventSystemSleep";
inline constexpr std::string_view kAssertionNoDisplaySleep = "NoDisplaySleepAssertion";

/// Creates an assertion of `type` at `level` named `name` (the name the user sees); the
/// identifier goes to `*id` on success.
IOReturn createAssertionWithName(std::string_view type, std::uint32_t level, std::string_view name,
                                 AssertionID* id);

/// Releases an assertion that this process created.
IOReturn releaseAssertion(AssertionID id);

}  // namespace halvex::iokit
