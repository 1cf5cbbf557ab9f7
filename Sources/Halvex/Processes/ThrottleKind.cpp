/*
 * Maps each limit kind to its stored text and back, with rawValue as the single table for both
 * directions.
 */
#include "Halvex/Processes/ThrottleKind.h"

namespace halvex {

std::string_view rawValue(ThrottleKind kind) {
    switch (kind) {
        case ThrottleKind::efficiency:
            return "efficiency";
        case ThrottleKind::cap:
            return "cap";
        case ThrottleKind::power:
            return "power";
        case ThrottleKind::pause:
            return "pause";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "efficiency";
}

std::optional<ThrottleKind> throttleKind(std::string_view raw) {
    for (const ThrottleKind kind : allThrottleKinds) {
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

}  // namespace halvex
