/*
 * Derives whether a session runs from the mode alone, so a heat pause or a failure does not count
 * as busy.
 */
#include "HalvexCore/Engine/EngineState.h"

namespace halvex {

bool EngineState::isBusy() const {
    switch (mode.kind()) {
        case EngineMode::Kind::topUp:
        case EngineMode::Kind::discharging:
        case EngineMode::Kind::calibration:
            return true;
        case EngineMode::Kind::normal:
        case EngineMode::Kind::heatPaused:
        case EngineMode::Kind::failed:
            return false;
    }
    return false;
}

}  // namespace halvex
