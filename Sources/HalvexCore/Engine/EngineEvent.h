#pragma once

#include <string>

#include "HalvexCore/Engine/CalibrationPhase.h"

namespace halvex {

/// Something the charge engine reports once to the main thread.
class EngineEvent {
public:
    enum class Kind {
        /// The battery reached the charge limit `percent()` while plugged in or charging.
        limitReached,
        /// Charging paused because the battery reached `celsius()`.
        heatPaused,
        heatResumed,
        /// A full charge ended, also when stopped.
        topUpFinished,
        /// A discharge ended for the reason `text()`.
        dischargeFinished,
        /// The calibration phase `phase()` began.
        calibrationPhase,
        /// A calibration ended, also when cancelled.
        calibrationFinished,
        /// An error text `text()` for the user.
        error,
        /// An informational text `text()` for the user.
        info,
    };

    static EngineEvent limitReached(int percent);
    static EngineEvent heatPaused(double celsius);
    static EngineEvent heatResumed() { return EngineEvent(Kind::heatResumed); }
    static EngineEvent topUpFinished() { return EngineEvent(Kind::topUpFinished); }
    static EngineEvent dischargeFinished(std::string reason);
    static EngineEvent calibrationPhase(CalibrationPhase phase);
    static EngineEvent calibrationFinished() { return EngineEvent(Kind::calibrationFinished); }
    static EngineEvent error(std::string text);
    static EngineEvent info(std::string text);

    Kind kind() const { return kind_; }
    /// The limit reached; 0 for other cases.
    int percent() const { return percent_; }
    /// The temperature that caused a heat pause; 0 for other cases.
    double celsius() const { return celsius_; }
    /// The reason, error or information text; empty for other cases.
    const std::string& text() const { return text_; }
    /// The phase that began; `charging` for other cases.
    CalibrationPhase phase() const { return phase_; }

    /// The case and its payload, for logs and tests: limitReached(80), info(Full charge started).
    std::string description() const;

    bool operator==(const EngineEvent&) const = default;

private:
    explicit EngineEvent(Kind kind) : kind_(kind) {}
    static EngineEvent withText(Kind kind, std::string text);

    Kind kind_;
    int percent_ = 0;
    double celsius_ = 0;
    std::string text_;
    CalibrationPhase phase_ = CalibrationPhase::charging;
};

}  // namespace halvex
