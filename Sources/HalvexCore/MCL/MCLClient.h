#pragma once

#include "HalvexCore/MCL/MCLError.h"
#include "HalvexCore/MCL/MCLStatus.h"

namespace halvex {

/// Status, set, enable and disable of the system's native charge limit, callable from
/// any thread. Nothing is retried: callers poll `status()` to see a change take effect.
class MCLClient {
public:
    MCLClient() = delete;

    static MCLStatus status();
    /// Sets the limit in percent; throws MCLError with the platform's text.
    static void setLimit(int percent);
    /// Throws MCLError with the platform's text.
    static void enable();
    /// Throws MCLError with the platform's text.
    static void disable();
};

}  // namespace halvex
