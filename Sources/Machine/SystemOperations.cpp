/*
 * Fills a table that maps operation names to handlers, each given the machine, the JSON request
 * and the peer that sent it. A handler reads its arguments with field, calls the machine or its
 * system services and wraps the answer in success. Handlers that change power settings, the pmset
 * fault, the system version or the console user call requireRoot before they look at the request.
 * Unknown names and malformed values end in a MachineError, thrown before any state changes.
 */
#include <string>

#include "Machine/ControlOperations.h"
#include "Platform/Simulated/MachineWire.h"

namespace halvex::control {
namespace {

/// Longest notification name accepted.
constexpr std::size_t maxNotificationName = 1024;

json settingsReply(const PowerSettings& settings) {
    return success({{"sleepDisabled", settings.sleepDisabled},
                    {"lowPowerMode", settings.lowPowerMode},
                    {"pmsetFault", pmsetFaultName(settings.pmsetFault)}});
}

// Names are matched exactly, case included.
void setPowerSetting(SystemServices& system, const std::string& setting, bool value) {
    if (setting == "disablesleep") {
        system.setSleepDisabled(value);
    } else if (setting == "lowpowermode") {
        system.setLowPowerMode(value);
    } else {
        throw MachineError("unknown power setting \"" + setting + "\"");
    }
}

// Three decimal numbers of at most five digits joined by ".".
bool isOSVersion(const std::string& text) {
    // Counts the dots, so the last number is not in it.
    int pieces = 0;
    std::size_t digits = 0;
    for (const char c : text) {
        if (c == '.') {
            // An empty number is refused here, as in ".1.0" or "15..0".
            if (digits == 0) return false;
            ++pieces;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 5) {
            // A sixth digit fails the condition above and falls to the refusal, as does any other
            // character.
            ++digits;
        } else {
            return false;
        }
    }
    // "15.0.0" ends with two dots and one digit; "15.0" has too few dots, and "15.0." ends with no
    // digits.
    return pieces == 2 && digits > 0;
}

}  // namespace

void addSystemOperations(Table& table) {
    namespace op = machinewire::op;
    table.emplace(op::registryProperties, [](Machine& m, const json& r, const MachinePeer&) {
        auto properties = m.registryProperties(field<std::string>(r, "class"));
        // A class without properties is still a successful reply, so the caller can tell it from a
        // failed request.
        if (!properties) return success({{"present", false}});
        return success({{"present", true}, {"properties", std::move(*properties)}});
    });
    table.emplace(op::powerSettings, [](Machine& m, const json&, const MachinePeer&) {
        return settingsReply(m.system().powerSettings());
    });
    table.emplace(op::powerSet, [](Machine& m, const json& r, const MachinePeer& peer) {
        requireRoot(peer);
        setPowerSetting(m.system(), field<std::string>(r, "setting"), field<bool>(r, "value"));
        return success();
    });
    table.emplace(op::pmsetFault, [](Machine& m, const json& r, const MachinePeer& peer) {
        requireRoot(peer);
        const auto mode = field<std::string>(r, "mode");
        const auto fault = pmsetFaultNamed(mode);
        if (!fault) throw MachineError("unknown pmset fault \"" + mode + "\" (none, fail, garbage)");
        m.system().setPmsetFault(*fault);
        return success();
    });
    table.emplace(op::osVersion, [](Machine& m, const json&, const MachinePeer&) {
        return success({{"version", m.system().osVersion()}});
    });
    table.emplace(op::setOSVersion, [](Machine& m, const json& r, const MachinePeer& peer) {
        requireRoot(peer);
        const auto version = field<std::string>(r, "version");
        if (!isOSVersion(version)) throw MachineError("invalid system version \"" + version + "\" (X.Y.Z)");
        m.system().setOSVersion(version);
        return success();
    });
    table.emplace(op::consoleUser, [](Machine& m, const json&, const MachinePeer&) {
        // One copy supplies both ids, so they belong to the same session even if another thread
        // changes it meanwhile.
        const ConsoleSession session = m.system().consoleUser();
        return success({{"uid", session.uid}, {"gid", session.gid}});
    });
    table.emplace(op::setConsoleUser, [](Machine& m, const json& r, const MachinePeer& peer) {
        requireRoot(peer);
        m.system().setConsoleUser({field<uid_t>(r, "uid"), field<gid_t>(r, "gid")});
        return success();
    });
    table.emplace(op::writePreferences, [](Machine& m, const json& r, const MachinePeer& peer) {
        const auto values = r.find("values");
        // The user is taken from the peer, never from the request. Missing "values" are passed on
        // as JSON null.
        m.system().writePreferences(peer.uid, field<std::string>(r, "domain"),
                                    values == r.end() ? json() : *values);
        return success();
    });
    table.emplace(op::readPreferences, [](Machine& m, const json& r, const MachinePeer& peer) {
        uid_t uid = peer.uid;
        if (r.contains("uid")) {
            uid = field<uid_t>(r, "uid");
            // Root is needed only for someone else's preferences: peer 501 may name 501 itself,
            // but naming 502 takes root.
            if (uid != peer.uid) requireRoot(peer);
        }
        return success({{"values", m.system().readPreferences(uid, field<std::string>(r, "domain"))}});
    });
    table.emplace(op::postNotification, [](Machine& m, const json& r, const MachinePeer& peer) {
        const auto name = field<std::string>(r, "name");
        // The length counts bytes: 1024 pass, 1025 are refused.
        if (name.empty() || name.size() > maxNotificationName)
            throw MachineError("invalid notification name");
        m.postNotification(name, peer);
        return success();
    });
}

}  // namespace halvex::control
