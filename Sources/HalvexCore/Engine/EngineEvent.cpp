/*
 * Builds engine events and renders them as one-line text. A factory starts from the private
 * constructor, which sets the kind and leaves the payload fields at their defaults, then fills in
 * the one field that kind uses. Equality compares the fields, so two events of one kind differ
 * only by that payload. The text form switches on the kind and adds the matching payload in
 * brackets.
 */
#include "HalvexCore/Engine/EngineEvent.h"

#include <charconv>
#include <utility>

namespace halvex {

// Shared by the three text-carrying kinds; the string is taken by value and moved along, so a
// temporary's text is not copied.
EngineEvent EngineEvent::withText(Kind kind, std::string text) {
    EngineEvent event(kind);
    event.text_ = std::move(text);
    return event;
}

EngineEvent EngineEvent::limitReached(int percent) {
    EngineEvent event(Kind::limitReached);
    event.percent_ = percent;
    return event;
}

EngineEvent EngineEvent::heatPaused(double celsius) {
    EngineEvent event(Kind::heatPaused);
    event.celsius_ = celsius;
    return event;
}

EngineEvent EngineEvent::dischargeFinished(std::string reason) {
    return withText(Kind::dischargeFinished, std::move(reason));
}

EngineEvent EngineEvent::calibrationPhase(CalibrationPhase phase) {
    EngineEvent event(Kind::calibrationPhase);
    event.phase_ = phase;
    return event;
}

EngineEvent EngineEvent::error(std::string text) {
    return withText(Kind::error, std::move(text));
}

EngineEvent EngineEvent::info(std::string text) {
    return withText(Kind::info, std::move(text));
}

std::string EngineEvent::description() const {
    switch (kind_) {
        case Kind::limitReached:
            return "limitReached(" + std::to_string(percent_) + ")";
        case Kind::heatPaused: {
            char buffer[64];
            // to_chars ignores the locale and writes no terminating null, so the string is cut at
            // end.ptr; 41.26 gives heatPaused(41.3).
            const auto end =
                std::to_chars(buffer, buffer + sizeof buffer, celsius_, std::chars_format::fixed, 1);
            return "heatPaused(" + std::string(buffer, end.ptr) + ")";
        }
        case Kind::heatResumed:
            return "heatResumed";
        case Kind::topUpFinished:
            return "topUpFinished";
        case Kind::dischargeFinished:
            return "dischargeFinished(" + text_ + ")";
        case Kind::calibrationPhase:
            return "calibrationPhase(" + std::string(rawValue(phase_)) + ")";
        case Kind::calibrationFinished:
            return "calibrationFinished";
        case Kind::error:
            return "error(" + text_ + ")";
        case Kind::info:
            return "info(" + text_ + ")";
    }
    return "unknown";
}

}  // namespace halvex
