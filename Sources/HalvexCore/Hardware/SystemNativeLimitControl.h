#pragma once

#include "HalvexCore/Hardware/NativeLimitControl.h"

namespace halvex {

/// The system's native charge limit, through the native charge-limit client.
class SystemNativeLimitControl final : public NativeLimitControl {
public:
    MCLStatus status() override;
    void setLimit(int percent) override;
    void disable() override;
};

}  // namespace halvex
