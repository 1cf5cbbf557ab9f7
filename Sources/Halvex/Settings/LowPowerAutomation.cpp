/*
 * Maps each automation case to its stored name and its display text, and a stored name back to its
 * case. The reverse lookup goes through rawValue() for the cases in allLowPowerAutomations, so a
 * new case needs an entry there as well as in both switches.
 */
#include "Halvex/Settings/LowPowerAutomation.h"

#include "Halvex/Settings/JsonField.h"

namespace halvex {

std::string_view rawValue(LowPowerAutomation automation) {
    switch (automation) {
        case LowPowerAutomation::off:
            return "off";
        case LowPowerAutomation::onBattery:
            return "onBattery";
        case LowPowerAutomation::belowThreshold:
            return "belowThreshold";
    }
    // Reached only by a value outside the enumeration, which is then written as the case that does
    // nothing.
    return "off";
}

std::optional<LowPowerAutomation> lowPowerAutomation(std::string_view raw) {
    return caseNamed(allLowPowerAutomations, raw);
}

std::string_view title(LowPowerAutomation automation) {
    switch (automation) {
        case LowPowerAutomation::off:
            return "Off";
        case LowPowerAutomation::onBattery:
            return "Whenever on battery";
        case LowPowerAutomation::belowThreshold:
            return "On battery below a level";
    }
    return {};
}

}  // namespace halvex
