#pragma once

#include <cstdint>

namespace halvex {

/// The version of the daemon protocol that this build speaks.
struct HelperProtocolInfo {
    HelperProtocolInfo() = delete;

    static constexpr std::int64_t version = 2;
};

}  // namespace halvex
