/*
 * Maps an engine event to the words the user sees, from the event alone: nothing is sent or stored
 * here. A notification accompanies a limit reached, a heat pause, an error and the end of a
 * discharge, full charge or calibration; other events change only the status text.
 */
#include "Halvex/Model/EngineEventText.h"

#include "Halvex/Processes/NumberText.h"

namespace halvex {

EngineEventText EngineEventText::of(const EngineEvent& event) {
    using Kind = EngineEvent::Kind;
    switch (event.kind()) {
        case Kind::limitReached: {
            // With a percent of 80 the status reads "Limit reached at 80%" and the notification
            // names "your 80% limit".
            const std::string n = std::to_string(event.percent());
            return {"Limit reached at " + n + "%",
                    Notification{"Charge limit reached", "The battery is at your " + n + "% limit."}};
        }
        case Kind::dischargeFinished:
            return {"Discharge finished: " + event.text(), Notification{"Discharge finished", event.text()}};
        case Kind::calibrationPhase:
            switch (event.phase()) {
                case CalibrationPhase::charging:
                    return {"Charging to 100%", std::nullopt};
                case CalibrationPhase::holding:
                    return {"Holding at 100%", std::nullopt};
                case CalibrationPhase::discharging:
                    return {"Discharging to 10%", std::nullopt};
                case CalibrationPhase::restoring:
                    return {"Restoring your limit", std::nullopt};
            }
            // Reached only by a phase outside the four above; without this return, control would
            // fall through into the heat pause text.
            return {"", std::nullopt};
        case Kind::heatPaused:
            return {"Charging paused at " + fixedText(event.celsius(), 1) + "°C",
                    Notification{"Charging paused for temperature",
                                 "Battery temperature is " + fixedText(event.celsius(), 1) + "°C."}};
        case Kind::error:
            return {event.text(), Notification{"Halvex problem", event.text()}};
        case Kind::info:
            return {event.text(), std::nullopt};
        case Kind::topUpFinished:
            return {"Full charge finished",
                    Notification{"Full charge finished", "Your saved charge limit is active again."}};
        case Kind::calibrationFinished:
            return {"Calibration finished",
                    Notification{"Calibration finished", "Your charge limit has been restored."}};
        case Kind::heatResumed:
            return {"Charging resumed after cooling", std::nullopt};
    }
    // A kind without a case above still shows its own text, but never notifies.
    return {event.text(), std::nullopt};
}

}  // namespace halvex
