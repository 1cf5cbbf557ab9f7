/*
 * Checks the simulated `pmset` by its exit status, its output and the power settings it leaves on
 * the laptop. Most tests run `PmsetCommand` inside the test process through the fixture's `pmset`,
 * which passes the effective user as a plain argument, so no privileges have to change. The last
 * test starts the installed program as a real subprocess under another user. Reports are read
 * through `settingValue`, so their layout is tested from the reader's side as well.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Machine/PmsetCommand.h"
#include "MachineTestSupport.h"
#include "Platform/Subprocess.h"
#include "Platform/Utf8.h"
#include "Support/SimulatedLaptop.h"

namespace halvex {
namespace {

using test::Outcome;

/// The value of the first line naming `setting`, read as the daemon reads pmset: fields
/// split at tabs (or, without a tab, at blanks), the last one trimmed.
std::string settingValue(const std::string& report, const std::string& setting) {
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        // Matches the name anywhere in the line and is case-sensitive. The first matching line
        // decides the result, even if its value turns out empty.
        if (line.find(setting) == std::string::npos) continue;
        // A line such as " SleepDisabled\t\t0" splits at tabs into the name, an empty field and
        // "0". Empty fields are skipped, so doubled separators do no harm and "0" is the last one
        // kept.
        const char separator = line.find('\t') != std::string::npos ? '\t' : ' ';
        std::string last;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, separator);) {
            if (!field.empty()) last = field;
        }
        const auto first = last.find_first_not_of(" \t");
        // Nothing but blanks gives an empty string; without this test `substr` would throw on
        // `npos`.
        return first == std::string::npos ? "" : last.substr(first, last.find_last_not_of(" \t") - first + 1);
    }
    return "";
}

class PmsetCommandTest : public ::testing::Test {
protected:
    test::SimulatedLaptop laptop;

    // Runs as root unless a test names another user.
    Outcome pmset(const std::vector<std::string>& args, uid_t euid = 0) {
        return test::runCommand<PmsetCommand>(args, euid);
    }
};

TEST_F(PmsetCommandTest, QueryPrintsTheSettingsWithTabs) {
    const Outcome before = pmset({"-g"});
    EXPECT_EQ(before.status, 0);
    // The exact opening is compared, including both tabs, because readers split the line there.
    EXPECT_TRUE(
        before.out.starts_with("System-wide power settings:\n SleepDisabled\t\t0\nCurrently in use:\n"));
    EXPECT_EQ(settingValue(before.out, "SleepDisabled"), "0");
    EXPECT_EQ(settingValue(before.out, "lowpowermode"), "0");

    // One call may carry several pairs. The setting is given as `disablesleep` but reported as
    // `SleepDisabled`.
    EXPECT_EQ(pmset({"-a", "disablesleep", "1", "lowpowermode", "1"}).status, 0);
    const Outcome after = pmset({"-g"});
    EXPECT_EQ(settingValue(after.out, "SleepDisabled"), "1");
    EXPECT_EQ(settingValue(after.out, "lowpowermode"), "1");
    // The blank before and the tab after keep longer names that contain "sleep" from matching.
    EXPECT_EQ(settingValue(after.out, " sleep\t"), "0");
    const PowerSettings settings = laptop.machine().system().powerSettings();
    EXPECT_TRUE(settings.sleepDisabled);
    EXPECT_TRUE(settings.lowPowerMode);

    EXPECT_EQ(pmset({"-a", "lowpowermode", "0"}).status, 0);
    EXPECT_FALSE(laptop.machine().system().powerSettings().lowPowerMode);
}

TEST_F(PmsetCommandTest, BadRequestsAndOtherUsersChangeNothing) {
    // The last case puts a valid pair before a bad one. All pairs must be checked before any is
    // applied, or low power mode would be on when the settings are read at the end.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "usage: pmset -g | pmset -a SETTING VALUE [SETTING VALUE ...]\n"},
        {{"-g", "extra"}, "usage: pmset -g | pmset -a SETTING VALUE [SETTING VALUE ...]\n"},
        {{"-a", "disablesleep"}, "usage: pmset -g | pmset -a SETTING VALUE [SETTING VALUE ...]\n"},
        {{"-b", "disablesleep", "1"}, "usage: pmset -g | pmset -a SETTING VALUE [SETTING VALUE ...]\n"},
        {{"-a", "hibernatemode", "0"}, "pmset: unknown setting \"hibernatemode\"\n"},
        {{"-a", "lowpowermode", "1", "disablesleep", "yes"},
         "pmset: invalid value \"yes\" for disablesleep\n"},
    };
    for (const auto& [args, err] : cases) {
        const Outcome outcome = pmset(args);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, err);
    }
    const Outcome refused = pmset({"-a", "disablesleep", "1"}, 501);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "pmset: changing settings requires root privileges\n");
    EXPECT_EQ(pmset({"-g"}, 501).status, 0);  // anyone may look
    // Read once after all the refused calls, so a change leaked by any of them shows here.
    const PowerSettings settings = laptop.machine().system().powerSettings();
    EXPECT_FALSE(settings.sleepDisabled);
    EXPECT_FALSE(settings.lowPowerMode);
}

TEST_F(PmsetCommandTest, TheFaultKnobMakesItFailOrBabble) {
    laptop.machine().system().setPmsetFault(PmsetFault::fail);
    // The fault covers queries and changes alike, and the change must not slip through behind the
    // failing status.
    for (const auto& args : std::vector<std::vector<std::string>>{{"-g"}, {"-a", "lowpowermode", "1"}}) {
        const Outcome outcome = pmset(args);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_FALSE(laptop.machine().system().powerSettings().lowPowerMode);

    laptop.machine().system().setPmsetFault(PmsetFault::garbage);
    // Set directly on the machine, so that there is a real value for the garbled report to hide.
    laptop.machine().system().setSleepDisabled(true);
    const Outcome garbage = pmset({"-g"});
    // The exit status is 0 although the output isn't valid UTF-8, so a reader can't judge the
    // report by the status alone.
    EXPECT_EQ(garbage.status, 0);
    EXPECT_FALSE(isValidUtf8(garbage.out));
    EXPECT_EQ(garbage.out.find("SleepDisabled"), std::string::npos);
    EXPECT_EQ(pmset({"-a", "lowpowermode", "1"}).status, 0);  // changes still work
    EXPECT_TRUE(laptop.machine().system().powerSettings().lowPowerMode);
}

TEST_F(PmsetCommandTest, TheInstalledProgramRefusesOtherUsers) {
    const std::string pmsetPath = laptop.rootPath() + "/usr/bin/pmset";
    // `setpriv` really switches the user and drops the extra groups, so the program has to find
    // out for itself who is calling.
    const auto refused = Subprocess::run(
        "/usr/bin/setpriv",
        {"--reuid=65534", "--regid=65534", "--clear-groups", pmsetPath, "-a", "disablesleep", "1"});
    // Tells a program that ran and refused from one that could not be started.
    EXPECT_TRUE(refused.launched);
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_FALSE(laptop.machine().system().powerSettings().sleepDisabled);

    // The same command without `setpriv` succeeds, which shows that the refusal above came from
    // the user and not from the arguments.
    EXPECT_TRUE(Subprocess::run(pmsetPath, {"-a", "disablesleep", "1"}).succeeded());
    EXPECT_TRUE(laptop.machine().system().powerSettings().sleepDisabled);
    Subprocess::Options capture;
    capture.captureOutput = true;
    EXPECT_EQ(settingValue(Subprocess::run(pmsetPath, {"-g"}, capture).output, "SleepDisabled"), "1");

    laptop.stop();
    // Even a query needs the running laptop: with its server stopped there are no settings to
    // print, and the program exits with 1.
    EXPECT_EQ(Subprocess::run(pmsetPath, {"-g"}).exitStatus, 1);
}

}  // namespace
}  // namespace halvex
