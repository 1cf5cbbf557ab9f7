#pragma once

#include <cstdint>
#include <vector>

namespace halvex {

/// Raw bytes in a protocol message (an SMC key's value); a JSON array of 0 to 255.
using HelperBytes = std::vector<std::uint8_t>;

}  // namespace halvex
