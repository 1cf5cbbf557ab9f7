#pragma once

#include <cstdint>

namespace halvex {

/// The machine's installed memory in bytes; 0 when the system does not say.
std::uint64_t physicalMemoryBytes();

}  // namespace halvex
