#pragma once

#include <string>

#include "HalvexCore/Engine/CalibrationPhase.h"
#include "Platform/Date.h"

namespace halvex {

/// What the charge engine is doing. Equal when the case and all its payloads are.
class EngineMode {
public:
    enum class Kind {
        /// No session runs; heat protection and the normal limit policy are in force.
        normal,
        /// A full charge runs until `deadline()`.
        topUp,
        /// A forced discharge toward `target()` runs since `startedAt()`.
        discharging,
        /// A calibration cycle runs in `phase()`.
        calibration,
        /// Charging is paused because the battery is hot.
        heatPaused,
        /// The last action failed with `message()`.
        failed,
    };

    /// The normal mode.
    EngineMode() = default;

    static EngineMode normal() { return EngineMode(); }
    static EngineMode topUp(Date deadline);
    static EngineMode discharging(int target, Date startedAt);
    static EngineMode calibration(CalibrationPhase phase);
    static EngineMode heatPaused();
    static EngineMode failed(std::string message);

    Kind kind() const { return kind_; }
    /// The full charge's deadline; the distant past for other cases.
    Date deadline() const { return deadline_; }
    /// The discharge target; 0 for other cases.
    int target() const { return target_; }
    /// When the discharge started; the distant past for other cases.
    Date startedAt() const { return startedAt_; }
    /// The calibration phase; `charging` for other cases.
    CalibrationPhase phase() const { return phase_; }
    /// The failure's text; empty for other cases.
    const std::string& message() const { return message_; }

    /// The short user-facing name of the mode, for example "Discharging to 60%".
    std::string title() const;

    bool operator==(const EngineMode&) const = default;

private:
    explicit EngineMode(Kind kind) : kind_(kind) {}

    // Payloads of the cases that have none keep these values, so the defaulted
    // comparison compares exactly the case and its own payloads.
    Kind kind_ = Kind::normal;
    Date deadline_ = Date::distantPast();
    int target_ = 0;
    Date startedAt_ = Date::distantPast();
    CalibrationPhase phase_ = CalibrationPhase::charging;
    std::string message_;
};

}  // namespace halvex
