/*
 * Builds engine modes and names them for the user. Each factory sets the kind and only the payload
 * that kind carries, so the other fields keep their defaults and the memberwise comparison stays
 * meaningful. The title is worked out from kind and payload on demand and is not stored.
 */
#include "HalvexCore/Engine/EngineMode.h"

#include <utility>

namespace halvex {

EngineMode EngineMode::topUp(Date deadline) {
    EngineMode mode(Kind::topUp);
    mode.deadline_ = deadline;
    return mode;
}

EngineMode EngineMode::discharging(int target, Date startedAt) {
    EngineMode mode(Kind::discharging);
    mode.target_ = target;
    mode.startedAt_ = startedAt;
    return mode;
}

EngineMode EngineMode::calibration(CalibrationPhase phase) {
    EngineMode mode(Kind::calibration);
    mode.phase_ = phase;
    return mode;
}

EngineMode EngineMode::heatPaused() {
    return EngineMode(Kind::heatPaused);
}

EngineMode EngineMode::failed(std::string message) {
    EngineMode mode(Kind::failed);
    mode.message_ = std::move(message);
    return mode;
}

std::string EngineMode::title() const {
    switch (kind_) {
        case Kind::normal:
            return "Charge limit active";
        case Kind::topUp:
            return "Charging to 100%";
        case Kind::discharging:
            return "Discharging to " + std::to_string(target_) + "%";
        case Kind::calibration:
            // The qualifier is needed: inside this member function a plain title would find
            // EngineMode::title and not the free function for phases.
            return std::string(halvex::title(phase_));
        case Kind::heatPaused:
            return "Paused for temperature";
        case Kind::failed:
            return "Action failed";
    }
    return "Charge limit active";
}

}  // namespace halvex
