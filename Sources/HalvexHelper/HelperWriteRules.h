#pragma once

#include <set>
#include <string>
#include <string_view>

#include "HalvexCore/HelperProtocol/HelperBytes.h"

namespace halvex {

/// Which SMC keys a client may read through the daemon, and which bytes it may write.
class HelperWriteRules {
public:
    HelperWriteRules() = delete;

    /// The keys that `smcRead` may read.
    static const std::set<std::string, std::less<>>& readableKeys();

    /// Throws HelperFailure with the refusal text when the rules refuse `bytes` for `key`.
    static void validateWrite(std::string_view key, const HelperBytes& bytes);
};

}  // namespace halvex
