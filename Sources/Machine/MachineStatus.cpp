/*
 * Carries the laptop's state from the serving process to the command line and lays it out for
 * reading. to_json() and from_json() are the two ends of that exchange, so a field added to one
 * has to be added to the other under the same key. describe() works on the decoded copy and takes
 * nothing from the machine itself.
 */
#include "Machine/MachineStatus.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace halvex {
namespace {

// The pattern must hold exactly one conversion, for a double. A result longer than 63 characters
// is cut.
std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// A connected adapter decides the line first. The cut is mentioned only when an adapter is
// attached but not connected: a 96 W one then gives "on battery (96 W adapter attached, cut)".
std::string powerLine(const MachineStatus& s) {
    if (s.externalConnected) return "plugged in (" + std::to_string(s.adapterWatts) + " W adapter)";
    if (s.adapterCut && s.adapterAttached) {
        return "on battery (" + std::to_string(s.adapterWatts) + " W adapter attached, cut)";
    }
    return "on battery";
}

// A limit that is set is shown even while it is off: 80 gives "on at 80%" when enabled and "off,
// limit 80%" when not. Without a limit, the off form reads "off, limit none".
std::string nativeLimitLine(const MachineStatus& s) {
    if (!s.nativeLimitSupported) return "not supported";
    const std::string limit = s.nativeLimit ? std::to_string(*s.nativeLimit) + "%" : "none";
    return (s.nativeLimitEnabled ? "on at " : "off, limit ") + limit;
}

}  // namespace

// Each row ends in a line break, the last one included, so the caller prints the text as it is.
// Without a battery the readings and the temperature are left out, and the battery row says
// "none".
std::string MachineStatus::describe() const {
    std::string text;
    auto line = [&text](const char* label, const std::string& value) {
        char padded[16];
        // Labels are padded to 13 columns. The longest one here, "Native limit", has 12 characters
        // and keeps one space before its value; an empty label gives 13 spaces, which lines
        // continuation rows up. The buffer cuts a label after 15 characters.
        std::snprintf(padded, sizeof padded, "%-13s", label);
        text += padded + value + "\n";
    };
    line("Model", model + " — " + modelDescription);
    if (hasBattery) {
        // Capacities are held as fractions and rounded only for display: 4382.6 appears as 4383.
        line("Battery", std::to_string(percentage) + "% (" + format("%.0f", remainingmAh) + " of " +
                            format("%.0f", fullChargeCapacitymAh) + " mAh, design " +
                            format("%.0f", designCapacitymAh) + " mAh, " + std::to_string(cycleCount) +
                            " cycles)");
    } else {
        line("Battery", "none");
    }
    line("Power", powerLine(*this));
    line("Charging", chargeState);
    // The description accompanies the percentage when there is one and otherwise stands in for it;
    // "none" appears only when both are missing.
    line("Limit", limitPercent ? std::to_string(*limitPercent) + "% (" + limitDescription + ")"
                               : (limitDescription.empty() ? "none" : limitDescription));
    if (hasBattery) {
        // Current and battery power carry an explicit sign, since they can go either way: 1.5
        // prints as "+1.50 A" and -1.5 as "-1.50 A".
        line("Readings", format("%.2f V, ", voltageVolts) + format("%+.2f A, ", currentAmps) +
                             format("%+.2f W battery, ", batteryWatts) +
                             format("%.2f W system, ", systemWatts) +
                             format("%.2f W from the adapter", adapterInputWatts));
        line("Temperature", format("%.1f °C", temperatureCelsius));
    }
    line("Native limit", nativeLimitLine(*this));
    line("Settings", std::string("sleep ") + (sleepDisabled ? "disabled" : "enabled") + ", Low Power Mode " +
                         (lowPowerMode ? "on" : "off"));
    // User id 0 stands for nobody at the console, just as in the console-user command, so root is
    // never shown as logged in.
    line("Console", consoleUid == 0
                        ? std::string("nobody logged in")
                        : "uid " + std::to_string(consoleUid) + ", gid " + std::to_string(consoleGid));
    // The %g form drops trailing zeros: 1 prints as "1x" and 2.5 as "2.5x".
    line("Speed", format("%gx", speed));
    if (assertions.empty()) {
        line("Assertions", "none");
    } else {
        for (std::size_t i = 0; i < assertions.size(); ++i) {
            const auto& a = assertions[i];
            // Only the first assertion has the label; the rest line up beneath it.
            line(i == 0 ? "Assertions" : "", "#" + std::to_string(a.id) + " " + a.type + " \"" + a.name +
                                                 "\" (pid " + std::to_string(a.owner.pid) + ", uid " +
                                                 std::to_string(a.owner.uid) + ")");
        }
        // The list may hold fewer assertions than exist: with 25 held and 20 listed the row says 5
        // more. The comparison also keeps the unsigned subtraction from wrapping around.
        if (assertionsHeld > assertions.size())
            line("", "… and " + std::to_string(assertionsHeld - assertions.size()) + " more");
    }
    return text;
}

// An assertion's owner is flattened to its process and user id, the two parts that describe()
// prints and from_json() reads back.
void to_json(nlohmann::json& json, const MachineStatus& s) {
    nlohmann::json assertions = nlohmann::json::array();
    for (const auto& a : s.assertions) {
        assertions.push_back({{"id", a.id},
                              {"type", a.type},
                              {"level", a.level},
                              {"name", a.name},
                              {"pid", a.owner.pid},
                              {"uid", a.owner.uid}});
    }
    // The assignment replaces whatever the value held, so the optional keys can only be added
    // after it.
    json = {{"model", s.model},
            {"modelDescription", s.modelDescription},
            {"hasBattery", s.hasBattery},
            {"percentage", s.percentage},
            {"levelPercent", s.levelPercent},
            {"remainingmAh", s.remainingmAh},
            {"fullChargeCapacitymAh", s.fullChargeCapacitymAh},
            {"designCapacitymAh", s.designCapacitymAh},
            {"cycleCount", s.cycleCount},
            {"serialNumber", s.serialNumber},
            {"adapterAttached", s.adapterAttached},
            {"adapterWatts", s.adapterWatts},
            {"adapterCut", s.adapterCut},
            {"externalConnected", s.externalConnected},
            {"charging", s.charging},
            {"fullyCharged", s.fullyCharged},
            {"chargeState", s.chargeState},
            {"limitDescription", s.limitDescription},
            {"temperatureCelsius", s.temperatureCelsius},
            {"voltageVolts", s.voltageVolts},
            {"currentAmps", s.currentAmps},
            {"batteryWatts", s.batteryWatts},
            {"systemWatts", s.systemWatts},
            {"adapterInputWatts", s.adapterInputWatts},
            {"speed", s.speed},
            {"nativeLimitSupported", s.nativeLimitSupported},
            {"nativeLimitEnabled", s.nativeLimitEnabled},
            {"sleepDisabled", s.sleepDisabled},
            {"lowPowerMode", s.lowPowerMode},
            {"consoleUid", s.consoleUid},
            {"consoleGid", s.consoleGid},
            {"assertions", assertions},
            {"assertionsHeld", s.assertionsHeld}};
    // An unset limit is sent as a missing key, not as null. from_json() tests for the key alone,
    // and reading a null as an int would throw.
    if (s.limitPercent) json["limitPercent"] = *s.limitPercent;
    if (s.nativeLimit) json["nativeLimit"] = *s.nativeLimit;
}

// Keys read with at() are required: a missing one throws, as does a value of the wrong type, and
// the status command catches both. The target may be partly filled by then, so it is not to be
// used after an exception.
void from_json(const nlohmann::json& json, MachineStatus& s) {
    json.at("model").get_to(s.model);
    json.at("modelDescription").get_to(s.modelDescription);
    json.at("hasBattery").get_to(s.hasBattery);
    json.at("percentage").get_to(s.percentage);
    json.at("levelPercent").get_to(s.levelPercent);
    json.at("remainingmAh").get_to(s.remainingmAh);
    json.at("fullChargeCapacitymAh").get_to(s.fullChargeCapacitymAh);
    json.at("designCapacitymAh").get_to(s.designCapacitymAh);
    json.at("cycleCount").get_to(s.cycleCount);
    json.at("serialNumber").get_to(s.serialNumber);
    json.at("adapterAttached").get_to(s.adapterAttached);
    json.at("adapterWatts").get_to(s.adapterWatts);
    json.at("adapterCut").get_to(s.adapterCut);
    json.at("externalConnected").get_to(s.externalConnected);
    json.at("charging").get_to(s.charging);
    json.at("fullyCharged").get_to(s.fullyCharged);
    json.at("chargeState").get_to(s.chargeState);
    json.at("limitDescription").get_to(s.limitDescription);
    // Assigned in both cases, so that a limit left over in a reused object is cleared when the key
    // is absent.
    s.limitPercent =
        json.contains("limitPercent") ? std::optional<int>(json.at("limitPercent").get<int>()) : std::nullopt;
    json.at("temperatureCelsius").get_to(s.temperatureCelsius);
    json.at("voltageVolts").get_to(s.voltageVolts);
    json.at("currentAmps").get_to(s.currentAmps);
    json.at("batteryWatts").get_to(s.batteryWatts);
    json.at("systemWatts").get_to(s.systemWatts);
    json.at("adapterInputWatts").get_to(s.adapterInputWatts);
    json.at("speed").get_to(s.speed);
    json.at("nativeLimitSupported").get_to(s.nativeLimitSupported);
    json.at("nativeLimitEnabled").get_to(s.nativeLimitEnabled);
    json.at("sleepDisabled").get_to(s.sleepDisabled);
    json.at("lowPowerMode").get_to(s.lowPowerMode);
    json.at("consoleUid").get_to(s.consoleUid);
    json.at("consoleGid").get_to(s.consoleGid);
    s.nativeLimit =
        json.contains("nativeLimit") ? std::optional<int>(json.at("nativeLimit").get<int>()) : std::nullopt;
    // The loop below appends, so entries already in the object would otherwise be kept and
    // doubled.
    s.assertions.clear();
    for (const auto& a : json.at("assertions")) {
        // Built afresh for each entry, so parts that are not sent keep their initial values rather
        // than those of the entry before.
        PowerAssertion assertion;
        a.at("id").get_to(assertion.id);
        a.at("type").get_to(assertion.type);
        a.at("level").get_to(assertion.level);
        a.at("name").get_to(assertion.name);
        a.at("pid").get_to(assertion.owner.pid);
        a.at("uid").get_to(assertion.owner.uid);
        s.assertions.push_back(std::move(assertion));
    }
    // The one key that may be absent without meaning an unset limit: the number of listed
    // assertions is used then, and describe() adds no row for further ones.
    s.assertionsHeld = json.value("assertionsHeld", s.assertions.size());
}

}  // namespace halvex
