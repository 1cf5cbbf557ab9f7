/*
 * Tests the halvex-machine command line against a simulated laptop, checking exit status, output
 * and the laptop's state afterwards. runInProcess calls the command class inside the test, while
 * runProgram starts the real executable, optionally as an unprivileged user, where the caller's
 * identity matters. The laptop lives in the test process, so tests can inspect it directly through
 * laptop.machine(). Exit status 1 marks a refused or failed command and 2 a command line that
 * can't be used. The tests must run as root, since they switch user and set knobs reserved for
 * root.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "Machine/MachineCommandLine.h"
#include "MachineTestSupport.h"
#include "Platform/SystemVersionTool.h"
#include "Support/PollUntil.h"
#include "Support/SimulatedLaptop.h"

// POSIX leaves this declaration to the program; runProgram copies the child's environment from it.
extern char** environ;

namespace halvex {
namespace {

using test::Outcome;

// Acts as the test's own user, so it can't show what an unprivileged caller is refused; runProgram
// does that.
Outcome runInProcess(const std::vector<std::string>& args) {
    return test::runCommand<MachineCommandLine>(args);
}

// Returns the whole file, or an empty string when it can't be opened.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

/// Runs halvex-machine as a child process on `root`, optionally through setpriv as
/// the unprivileged user 65534, and waits for it.
Outcome runProgram(const std::string& root, std::vector<std::string> args, bool unprivileged) {
    std::vector<std::string> argv;
    // setpriv replaces itself with the program, so the pid and exit status further down are the
    // program's own. Changing the user needs root, and --clear-groups drops supplementary groups
    // that would otherwise be kept.
    if (unprivileged) argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    argv.push_back(HALVEX_MACHINE_PROGRAM);
    argv.insert(argv.end(), args.begin(), args.end());
    // posix_spawn wants mutable char pointers ending in a null. They point into the strings of
    // argv, so they are collected only once argv is complete: a later push_back could move the
    // strings and leave the pointers dangling.
    std::vector<char*> rawArgs;
    for (auto& arg : argv) rawArgs.push_back(arg.data());
    rawArgs.push_back(nullptr);

    std::vector<std::string> env = {"HALVEX_ROOT=" + root};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // An inherited HALVEX_ROOT is left out so that the child finds one entry of that name, the
        // one for `root`.
        if (std::string_view(*entry).starts_with("HALVEX_ROOT=")) continue;
        env.emplace_back(*entry);
    }
    std::vector<char*> rawEnv;
    for (auto& entry : env) rawEnv.push_back(entry.data());
    rawEnv.push_back(nullptr);

    // Output goes to files, not pipes, so a child with much to print can't block while the parent
    // is only waiting. A new run truncates them, so runs on one root must follow one another.
    const std::string outPath = root + "/child.out";
    const std::string errPath = root + "/child.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These opens happen in the child before the program starts, still as the test's user. An
    // unprivileged program thus inherits open descriptors and needs no right to create files in
    // the root.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, rawArgs.data(), rawEnv.data());
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    // Nothing was started, so there is no pid to wait for and no output to read.
    if (spawned != 0) return outcome;
    int status = 0;
    // Only a command that hangs runs this out.
    if (!test::pollUntil(60, [&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        ADD_FAILURE() << "halvex-machine " << (args.empty() ? "" : args.front())
                      << " had not ended after 60 s";
        // The poll hasn't reaped the child on this path, so it still has to be collected after the
        // kill. The blocking wait is repeated when a signal interrupts it.
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // A child ended by a signal has no exit code; -1 can't be mistaken for a real one, which lies
    // in 0 to 255.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = slurp(outPath);
    outcome.err = slurp(errPath);
    return outcome;
}

TEST(MachineCommandLineNoLaptopTest, SaysThatNoLaptopIsRunning) {
    // No laptop is started on this root, so the socket named in the message has nothing behind it.
    // Commands that read and one that changes the laptop must fail alike.
    test::TempRoot root;
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"status"}, {"plug"}, {"smc", "read", "TB0T"}}) {
        const Outcome outcome = runInProcess(args);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "halvex-machine: no simulated laptop is running at " + root.path() +
                                   "/var/run/halvex-machine.sock\n");
    }
}

class MachineCommandLineTest : public ::testing::Test {
protected:
    // GoogleTest builds the fixture anew for each test, so knobs set in one don't reach the next.
    test::SimulatedLaptop laptop;
};

TEST_F(MachineCommandLineTest, KnobsChangeTheLaptopAndStatusShowsIt) {
    EXPECT_EQ(runInProcess({"charge", "40"}).status, 0);
    EXPECT_EQ(runInProcess({"temp", "41.5"}).status, 0);
    EXPECT_EQ(runInProcess({"speed", "120"}).status, 0);
    EXPECT_EQ(runInProcess({"unplug"}).out, "adapter detached\n");
    Outcome status = runInProcess({"status"});
    EXPECT_EQ(status.status, 0);
    EXPECT_NE(status.out.find("Model        firmware — firmware charge band (bfF0/bfD0/bfE0)\n"),
              std::string::npos);
    // The match stops at the parenthesis and leaves the rest of that line open.
    EXPECT_NE(status.out.find("Battery      40% ("), std::string::npos);
    EXPECT_NE(status.out.find("Power        on battery\n"), std::string::npos);
    EXPECT_NE(status.out.find("Charging     discharging (on battery)\n"), std::string::npos);
    EXPECT_NE(status.out.find("Limit        none\n"), std::string::npos);
    EXPECT_NE(status.out.find("Temperature  41.5 °C\n"), std::string::npos);
    EXPECT_NE(status.out.find("Speed        120x\n"), std::string::npos);
    EXPECT_NE(status.out.find("Assertions   none\n"), std::string::npos);

    EXPECT_EQ(runInProcess({"plug", "140"}).status, 0);
    EXPECT_EQ(runInProcess({"model", "tahoe"}).status, 0);
    status = runInProcess({"status"});
    // The adapter was plugged in before the model changed, so its 140 W must survive the switch.
    EXPECT_NE(status.out.find("Power        plugged in (140 W adapter)\n"), std::string::npos);
    EXPECT_NE(status.out.find("Charging     charging\n"), std::string::npos);
    EXPECT_EQ(laptop.machine().status().model, "tahoe");
}

TEST_F(MachineCommandLineTest, BadArgumentsChangeNothing) {
    // Each pair is a command line and the exact error it must give. "4O" ends in a letter, "080"
    // has an odd number of digits, and "0800" is two bytes for a one-byte key. The 80 zeros make
    // 40 bytes, the full size of BMDN, so that write isn't refused for its length and gives a
    // different code.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"charge", "140"}, "halvex-machine: charge must be 0...100\n"},
        {{"charge", "4O"}, "halvex-machine: invalid number \"4O\"\n"},
        {{"temp", "nan"}, "halvex-machine: invalid number \"nan\"\n"},
        {{"speed", "0"}, "halvex-machine: speed must be above 0 and at most 100000\n"},
        {{"plug", "-5"}, "halvex-machine: adapter watts must be 1...500\n"},
        {{"model", "imaginary"},
         "halvex-machine: unknown model \"imaginary\" (models: firmware, native, tahoe, legacy, bclm, none, "
         "short-band, ch0b-only, desktop)\n"},
        {{"smc", "write", "CHIE", "zz"}, "halvex-machine: invalid hex bytes \"zz\"\n"},
        {{"smc", "write", "CHIE", "080"}, "halvex-machine: invalid hex bytes \"080\"\n"},
        {{"smc", "write", "CHIE", "0800"}, "halvex-machine: smc write CHIE: error 0x2000\n"},
        {{"smc", "write", "TB", "08"}, "halvex-machine: smc write TB: key not found\n"},
        {{"smc", "write", "BMDN", std::string(80, '0')}, "halvex-machine: smc write BMDN: error 0x2001\n"},
        {{"smc", "read", "ZZZZ"}, "halvex-machine: smc read ZZZZ: key not found\n"},
    };
    // Compared again after the loop, so a command that reported an error but still changed
    // something in the description would be caught.
    const std::string before = laptop.machine().status().describe();
    for (const auto& [args, err] : cases) {
        const Outcome outcome = runInProcess(args);
        EXPECT_EQ(outcome.status, 1) << args[0];
        EXPECT_EQ(outcome.err, err);
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_EQ(laptop.machine().status().describe(), before);

    // No command, an unknown one, and two that lack an operand: these count as misuse and give 2,
    // unlike the bad values above.
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"fly"}, {"charge"}, {"smc", "read"}}) {
        EXPECT_EQ(runInProcess(args).status, 2);
    }
}

TEST_F(MachineCommandLineTest, SmcReadShowsTheKeyInItsType) {
    laptop.machine().setTemperature(30);
    // 30.0 as a 32-bit float is 0x41F00000; with the lowest byte first that is 0000f041.
    EXPECT_EQ(runInProcess({"smc", "read", "TB0T"}).out,
              "TB0T  type flt   size 4  attributes 0x80  bytes 0000f041  value 30.00\n");
    // 70 is 0x46, so its little-endian 32-bit form is 46000000.
    EXPECT_EQ(runInProcess({"smc", "write", "bfD0", "46000000"}).out, "bfD0 <- 46000000\n");
    EXPECT_EQ(runInProcess({"smc", "read", "bfD0"}).out,
              "bfD0  type ui32  size 4  attributes 0xc0  bytes 46000000  value 70\n");
}

TEST_F(MachineCommandLineTest, NativeLimitKnobs) {
    // Reads the knobs from the laptop itself, not from the command's output. The pair holds
    // copies, so it stays valid after the callback returns, but it must be fetched again to see a
    // later change.
    const auto knobs = [this] {
        return laptop.machine().withNativeLimit([](NativeChargeLimit& limit, double) {
            return std::make_pair(limit.neverApplies(), limit.fault());
        });
    };
    EXPECT_EQ(runInProcess({"native", "never-applies", "on"}).out, "native limit knob set\n");
    EXPECT_TRUE(knobs().first);
    EXPECT_EQ(runInProcess({"native", "fail", "--reads", "--code", "9", "--text", "agent busy"}).status, 0);
    auto fault = knobs().second;
    ASSERT_TRUE(fault.has_value());
    EXPECT_TRUE(fault->affectsLimitRead);
    EXPECT_EQ(fault->error, (NativeLimitError{9, std::string("agent busy")}));

    // The new fault replaces the old one whole: the code is back to 1, not the 9 set before, and
    // the text is gone.
    EXPECT_EQ(runInProcess({"native", "fail", "--no-description"}).status, 0);
    EXPECT_EQ(knobs().second->error, (NativeLimitError{1, std::nullopt}));
    EXPECT_EQ(runInProcess({"native", "fail", "--no-error"}).status, 0);
    // A fault without an error differs from no fault: here the outer optional is set and the inner
    // one empty, while `fail off` below empties the outer one.
    EXPECT_EQ(knobs().second->error, std::nullopt);
    EXPECT_EQ(runInProcess({"native", "fail", "off"}).status, 0);
    EXPECT_EQ(knobs().second, std::nullopt);
    EXPECT_EQ(runInProcess({"native", "never-applies", "off"}).status, 0);
    EXPECT_FALSE(knobs().first);

    // Misuse again: `fail` with nothing about the error, --text without its value, a text together
    // with --no-error, and a word other than on or off.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"native", "fail"},
                                               {"native", "fail", "--reads"},
                                               {"native", "fail", "--text"},
                                               {"native", "fail", "--no-error", "--text", "x"},
                                               {"native", "never-applies", "maybe"}}) {
        EXPECT_EQ(runInProcess(args).status, 2);
    }
    // The bad number gets its own message, although --no-error follows it.
    EXPECT_EQ(runInProcess({"native", "fail", "--code", "x", "--no-error"}).err,
              "halvex-machine: invalid error code \"x\"\n");
}

TEST_F(MachineCommandLineTest, ConsoleUserAndPmsetFault) {
    EXPECT_EQ(runInProcess({"console-user", "501", "20"}).out, "console user set\n");
    EXPECT_EQ(laptop.machine().system().consoleUser(), (ConsoleSession{501, 20}));
    EXPECT_EQ(runInProcess({"console-user", "0"}).status, 0);  // root's own group
    EXPECT_EQ(laptop.machine().system().consoleUser(), (ConsoleSession{0, 0}));
    EXPECT_EQ(runInProcess({"console-user", "60123"}).status, 0);  // no such account: its number
    EXPECT_EQ(laptop.machine().system().consoleUser(), (ConsoleSession{60123, 60123}));
    EXPECT_EQ(runInProcess({"console-user", "-1"}).err, "halvex-machine: invalid user id \"-1\"\n");
    EXPECT_EQ(runInProcess({"console-user", "1", "x"}).err, "halvex-machine: invalid group id \"x\"\n");

    // Sent from a real process under another uid, because the check depends on who is calling.
    // This refusal and the two malformed commands before it must leave the last good value, 60123,
    // in place.
    const Outcome refused = runProgram(laptop.rootPath(), {"console-user", "65534"}, true);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "halvex-machine: only root may do this\n");
    EXPECT_EQ(laptop.machine().system().consoleUser().uid, 60123u);

    EXPECT_EQ(runInProcess({"pmset-fault", "fail"}).out, "pmset fault set\n");
    EXPECT_EQ(laptop.machine().system().powerSettings().pmsetFault, PmsetFault::fail);
    EXPECT_EQ(runInProcess({"pmset-fault", "sometimes"}).status, 1);

    // The system version, as the sw_vers stand-in under the root reports it.
    EXPECT_EQ(SystemVersionTool::productVersion(), "15.0.0");
    EXPECT_EQ(runInProcess({"os-version", "14.2.1"}).out, "system version set\n");
    EXPECT_EQ(SystemVersionTool::productVersion(), "14.2.1");
    // The accepted versions have three numeric parts. These have too few or too many, an empty
    // part, letters, six digits in one part, or a sign, and the version read afterwards must still
    // be the earlier one.
    for (const char* bad : {"14.2", "14..1", "a.b.c", "14.2.1.0", "1.2.123456", "-1.2.3"}) {
        EXPECT_EQ(runInProcess({"os-version", bad}).status, 1) << bad;
    }
    EXPECT_EQ(laptop.machine().system().osVersion(), "14.2.1");
    EXPECT_EQ(runInProcess({"status"}).out.find("Console      uid 60123, gid 60123\n") != std::string::npos,
              true);
}

TEST_F(MachineCommandLineTest, PhysicalActsAreAnyonesAndTheSystemsKnobsRootsOnly) {
    // `rootOnly` tells whether the unprivileged user must be refused; otherwise the command has to
    // succeed for that user.
    struct Case {
        std::vector<std::string> arguments;
        bool rootOnly;
    };
    const std::vector<Case> cases = {
        {{"unplug"}, false},
        {{"plug", "60"}, false},
        {{"charge", "55"}, false},
        {{"temp", "31"}, false},
        {{"status"}, false},
        {{"pmset-fault", "garbage"}, true},
        {{"os-version", "13.0.0"}, true},
        {{"model", "bclm"}, true},
        {{"speed", "50"}, true},
        {{"native", "never-applies", "on"}, true},
        {{"native", "fail", "--text", "busy"}, true},
        // Sleep ends the console user's discharge: not for anyone to do.
        {{"sleep"}, true},
        {{"wake"}, true},
    };
    for (const auto& item : cases) {
        const Outcome outcome = runProgram(laptop.rootPath(), item.arguments, true);
        EXPECT_EQ(outcome.status, item.rootOnly ? 1 : 0) << item.arguments[0] << ": " << outcome.err;
        if (item.rootOnly) {
            EXPECT_EQ(outcome.err, "halvex-machine: only root may do this\n");
        }
    }
    // The charge of 55 shows that a permitted command took effect. The other values show that
    // refused ones left nothing behind: no bclm model, no pmset fault, and neither sleep nor a
    // counted sleep event.
    const MachineStatus status = laptop.machine().status();
    EXPECT_EQ(status.percentage, 55);
    EXPECT_NE(status.model, "bclm");
    EXPECT_EQ(laptop.machine().system().powerSettings().pmsetFault, PmsetFault::none);
    EXPECT_FALSE(laptop.machine().systemSleep().isAsleep());
    EXPECT_EQ(laptop.machine().systemSleep().eventCount(), 0u);
}

TEST_F(MachineCommandLineTest, OnlyRootMayCutTheAdapter) {
    const Outcome refused = runProgram(laptop.rootPath(), {"smc", "write", "CHIE", "08"}, true);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "halvex-machine: smc write CHIE: not privileged\n");
    // Looks at the register itself, since an error message alone wouldn't prove that nothing was
    // written.
    EXPECT_EQ(test::smcRead(laptop.machine(), "CHIE"), std::vector<std::uint8_t>{0});
    EXPECT_TRUE(laptop.machine().status().externalConnected);

    // Anyone may read.
    EXPECT_EQ(runProgram(laptop.rootPath(), {"smc", "read", "CHIE"}, true).status, 0);

    // Without setpriv the program keeps the test's user, and the same bytes are accepted.
    const Outcome cut = runProgram(laptop.rootPath(), {"smc", "write", "CHIE", "08"}, false);
    EXPECT_EQ(cut.status, 0) << cut.err;
    EXPECT_EQ(cut.out, "CHIE <- 08\n");
    const Outcome status = runProgram(laptop.rootPath(), {"status"}, false);
    // A cut isn't an unplug: the adapter is still listed as attached while power comes from the
    // battery.
    EXPECT_NE(status.out.find("Power        on battery (96 W adapter attached, cut)\n"), std::string::npos)
        << status.out;
}

}  // namespace
}  // namespace halvex
