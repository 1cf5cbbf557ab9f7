#pragma once

#include "HalvexCore/MCL/MCLStatus.h"

namespace halvex {

/// The in-process side of the macOS native charge limit as the hardware controller
/// uses it; injected so that its polls can be driven without the platform.
class NativeLimitControl {
public:
    virtual ~NativeLimitControl() = default;
    /// The native limit's state now.
    virtual MCLStatus status() = 0;
    /// Asks for a limit in percent; throws MCLError with the platform's text.
    virtual void setLimit(int percent) = 0;
    /// Switches the limit off; throws MCLError with the platform's text.
    virtual void disable() = 0;
};

}  // namespace halvex
