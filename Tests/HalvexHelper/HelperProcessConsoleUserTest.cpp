// The real daemon program on the simulated laptop, whose console user is switched with the
// laptop's own command: each connection is admitted as the console user stands when it is
// made, from the first connection after the command has returned.
#if defined(HALVEX_HELPER_PROGRAM) && defined(HALVEX_MACHINE_PROGRAM)

#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <string>

#include "DaemonProgram.h"
#include "HelperHarness.h"
#include "Support/PollUntil.h"
#include "Support/SimulatedLaptop.h"
#include "Support/SpawnedProcess.h"

namespace halvex {
namespace {

using test::SimulatedLaptop;
using test::SpawnedProcess;

const std::string statusRequest = R"({"id":"A","command":"status"})";

/// Runs `halvex-machine console-user UID` as root on `laptop`; true once it has succeeded.
/// The command is the test's tool, not what is tested: on a busy machine it may miss the
/// laptop's time-out, and it is tried again.
bool switchConsoleUser(const SimulatedLaptop& laptop, uid_t uid) {
    SpawnedProcess::Options options;
    options.environment = {"HALVEX_ROOT=" + laptop.rootPath()};
    for (int attempt = 0; attempt < 3; ++attempt) {
        SpawnedProcess command(HALVEX_MACHINE_PROGRAM,
                               {"halvex-machine", "console-user", std::to_string(uid)}, options);
        const auto status = command.reap(test::faultSeconds);
        if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return true;
    }
    return false;
}

TEST(HelperProcessConsoleUserTest, RightAfterEachSwitchThePreviousUserIsRefusedAndTheNewOneServed) {
    SimulatedLaptop laptop;
    SpawnedProcess daemon = test::startDaemon(laptop);
    ASSERT_TRUE(test::waitUntilServing());
    const uid_t users[] = {65534, 65533};
    constexpr int switches = 40;
    int previousServed = 0;
    int newRefused = 0;
    for (int index = 0; index < switches; ++index) {
        const uid_t previous = users[index % 2];
        const uid_t next = users[(index + 1) % 2];
        ASSERT_TRUE(switchConsoleUser(laptop, next))
            << "setup: the laptop's command failed three times at switch " << index;
        if (test::exchangeAs(previous, statusRequest) != 2) ++previousServed;
        if (test::exchangeAs(next, statusRequest) != 0) ++newRefused;
    }
    EXPECT_EQ(previousServed, 0) << "of " << switches << " switches";
    EXPECT_EQ(newRefused, 0) << "of " << switches << " switches";
}

}  // namespace
}  // namespace halvex

#endif
