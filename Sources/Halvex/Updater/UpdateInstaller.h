#pragma once

#include <functional>

#include "Halvex/Model/UpdateInfo.h"

namespace halvex {

/// Downloads, verifies and installs one offered build, reporting each phase it
/// enters on the main queue; it ends in `failed` or by relaunching the application.
class UpdateInstaller {
public:
    virtual ~UpdateInstaller() = default;
    virtual void run(const UpdateInfo& info, std::function<void(UpdatePhase)> phase) = 0;
};

}  // namespace halvex
