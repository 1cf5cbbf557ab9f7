/*
 * Imitates the `pmset` command on top of the simulated machine's control connection. `run` checks
 * the form of the arguments and fetches the current settings, then either prints a report or hands
 * the setting pairs to `change`. An injected fault can make both uses fail or spoil only the
 * report. Errors go to `err_` with exit status 1, and success returns 0.
 */
#include "Machine/PmsetCommand.h"

#include <optional>
#include <ostream>

#include "Platform/Simulated/MachineWire.h"
#include "Platform/Simulated/SharedMachineControl.h"

namespace halvex {
namespace {

namespace op = machinewire::op;

constexpr const char* pmsetUsage = "usage: pmset -g | pmset -a SETTING VALUE [SETTING VALUE ...]\n";
/// What a faulty pmset prints instead of its report: no setting in it can be read.
constexpr std::string_view garbage = "\xFF\xFE\x01 pm\x80set\t\t\x02 Slee\xC3p?Disabled \xFF\n\x7F\x1B[0m\n";

std::string line(const char* name, int value) {
    return std::string(" ") + name + "\t\t" + std::to_string(value) + "\n";
}

std::optional<PowerSettings> currentSettings() {
    // Without a usable reply there are no settings at all, whereas a field missing from a reply
    // falls back to off.
    const auto reply = SharedMachineControl::requestOk({{"op", op::powerSettings}});
    if (!reply) return std::nullopt;
    PowerSettings settings;
    settings.sleepDisabled = reply->value("sleepDisabled", false);
    settings.lowPowerMode = reply->value("lowPowerMode", false);
    // A fault name that is not recognised counts as no fault.
    settings.pmsetFault = pmsetFaultNamed(reply->value("pmsetFault", "none")).value_or(PmsetFault::none);
    return settings;
}

}  // namespace

// Only SleepDisabled, sleep and lowpowermode follow the settings; the other values are fixed.
// While sleep is disabled the sleep line shows 0, otherwise 1.
std::string PmsetCommand::report(const PowerSettings& settings) {
    return "System-wide power settings:\n" + line("SleepDisabled", settings.sleepDisabled) +
           "Currently in use:\n" + line("standby", 1) + line("Sleep On Power Button", 1) +
           line("hibernatemode", 3) + line("powernap", 1) + line("networkoversleep", 0) +
           line("disksleep", 10) + line("sleep", settings.sleepDisabled ? 0 : 1) + line("ttyskeepawake", 1) +
           line("displaysleep", 10) + line("tcpkeepalive", 1) + line("lowpowermode", settings.lowPowerMode) +
           line("womp", 1);
}

// Returns the exit status so that callers can report and leave in one statement.
int PmsetCommand::fail(const std::string& text) {
    err_ << "pmset: " << text << "\n";
    return 1;
}

int PmsetCommand::run(const std::vector<std::string>& args) {
    const bool query = args.size() == 1 && args[0] == "-g";
    // The flag plus whole pairs makes an odd count: three arguments are one pair, while four leave
    // a setting without its value and bring up the usage text.
    const bool set = args.size() >= 3 && args.size() % 2 == 1 && args[0] == "-a";
    if (!query && !set) {
        err_ << pmsetUsage;
        return 1;
    }
    // Fetched for changes as well, since an unreachable service or the `fail` fault must stop both
    // uses.
    const auto settings = currentSettings();
    if (!settings) return fail("the power management service is not available");
    if (settings->pmsetFault == PmsetFault::fail)
        return fail("could not talk to the power management service");
    // Drops the flag, which leaves the even number of entries that `change` relies on when it
    // reads `pairs[i + 1]`.
    if (set) return change({args.begin() + 1, args.end()});
    if (settings->pmsetFault == PmsetFault::garbage) {
        out_ << garbage;
    } else {
        out_ << report(*settings);
    }
    return 0;
}

int PmsetCommand::change(const std::vector<std::string>& pairs) {
    // Every pair is checked before any is applied.
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
        if (pairs[i] != "disablesleep" && pairs[i] != "lowpowermode") {
            return fail("unknown setting \"" + pairs[i] + "\"");
        }
        if (pairs[i + 1] != "0" && pairs[i + 1] != "1") {
            return fail("invalid value \"" + pairs[i + 1] + "\" for " + pairs[i]);
        }
    }
    // Comes after the checks above, so an unknown setting or a bad value is reported as such to
    // any user.
    if (euid_ != 0) return fail("changing settings requires root privileges");
    // Each pair is a request of its own, sent in the order given. The first failure ends the loop,
    // and pairs accepted before it are not undone.
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
        const auto reply = SharedMachineControl::request(
            {{"op", op::powerSet}, {"setting", pairs[i]}, {"value", pairs[i + 1] == "1"}});
        if (!reply) return fail("the power management service is not available");
        // Here the service did answer but refused, so its own error text is passed on when it gave
        // one.
        if (!reply->value("ok", false)) return fail(reply->value("error", std::string("request refused")));
    }
    return 0;
}

}  // namespace halvex
