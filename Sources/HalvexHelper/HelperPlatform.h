#pragma once

#include <memory>

#include "HalvexHelper/AdapterSensor.h"
#include "HalvexHelper/ConsoleUserSource.h"
#include "HalvexHelper/NativeLimitSystem.h"
#include "HalvexHelper/PmsetTool.h"

namespace halvex {

/// The system facilities the daemon uses besides the SMC, each behind a small interface so
/// that the same daemon runs against the system and against scripted fakes.
struct HelperPlatform {
    std::shared_ptr<NativeLimitSystem> nativeLimit;
    std::shared_ptr<PmsetTool> pmset;
    std::shared_ptr<ConsoleUserSource> consoleUser;
    std::shared_ptr<AdapterSensor> adapter;
};

}  // namespace halvex
