// The daemon's way to the SMC when the link to the laptop breaks: switched off for a moment,
// or stopped for longer than a call waits while a read waits on it. Only the requests made
// meanwhile fail; the next one opens the link again, which the log says once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "HalvexCore/HelperProtocol/HelperCommand.h"
#include "HalvexCore/HelperProtocol/HelperReply.h"
#include "HalvexCore/Logger/HXLog.h"
#include "HalvexCore/SMC/SMCConnection.h"
#include "HalvexHelper/SMCAccess.h"
#include "HelperHarness.h"
#include "Platform/Simulated/MachineWire.h"
#include "Support/PollUntil.h"
#include "Support/SpawnedProcess.h"
#include "Support/StoppedProcess.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

/// What the log says when the link was opened again after the laptop stopped answering.
const std::string smcReopenedLine = "the SMC link broke (error 0xe00002ed): opened it again";

std::size_t smcReopenings(const std::vector<std::string>& messages) {
    return static_cast<std::size_t>(std::count(messages.begin(), messages.end(), smcReopenedLine));
}

TEST(SMCAccessTest, ALinkBrokenWhileTheLaptopWasOffIsOpenedAgainByTheNextRequest) {
    test::HelperHarness harness;
    ASSERT_TRUE(harness.process(HelperCommand::smcRead, "bfD0").ok);

    harness.laptop.stop();
    const HelperReply meanwhile = harness.process(HelperCommand::smcRead, "bfD0");
    EXPECT_FALSE(meanwhile.ok) << "read from a laptop switched off";
    harness.laptop.start();

    const HelperReply write = harness.process(HelperCommand::smcWrite, "bfD0", {}, HelperBytes{60, 0, 0, 0});
    EXPECT_TRUE(write.ok) << write.error.value_or("");
    EXPECT_EQ(harness.smcByte("bfD0"), 60);
    const HelperReply read = harness.process(HelperCommand::smcRead, "bfD0");
    EXPECT_TRUE(read.ok) << read.error.value_or("");
    EXPECT_EQ(smcReopenings(harness.logMessages()), 1u);
}

#ifdef HALVEX_MACHINE_PROGRAM

/// The laptop's program in a root of its own, for a test that stops it.
class StoppableLaptop {
public:
    StoppableLaptop()
        : program_(HALVEX_MACHINE_PROGRAM, {"halvex-machine", "serve"},
                   test::SpawnedProcess::Options{.environment = {"HALVEX_ROOT=" + root_.path()}}) {}

    pid_t pid() const { return program_.pid(); }

private:
    test::TempRoot root_;
    test::SpawnedProcess program_;
};

// The laptop stops while root's read waits on it, for longer than the link waits for an
// answer: the link breaks and, while the laptop stays stopped, cannot be opened again. Once
// it goes on, the next read and write are served.
TEST(SMCAccessTest, AfterTheLaptopStoppedLongerThanALinkWaitsTheNextRequestsAreServed) {
    StoppableLaptop laptop;
    std::shared_ptr<SMCConnection> first;
    ASSERT_TRUE(test::pollUntil(60, [&] { return (first = SMCConnection::open()) != nullptr; }))
        << "the laptop never served";
    SMCAccess access(first, [] { return SMCConnection::open(); });
    ASSERT_NO_THROW(access.get()->read("bfD0"));
    {
        const test::StoppedProcess stopped(laptop.pid());
        auto waiting = std::async(std::launch::async, [&access] { access.get()->read("bfD0"); });
        // Every wait of the link and of its reopening ends while the laptop is stopped.
        constexpr double linkWaits = 4 * machinewire::clientTimeoutSeconds;
        ASSERT_EQ(waiting.wait_for(std::chrono::duration<double>(linkWaits + 60)), std::future_status::ready)
            << "the read never ended";
        EXPECT_THROW(waiting.get(), SMCError);
    }
    EXPECT_NO_THROW(access.get()->writeUInt32LittleEndian("bfD0", 60));
    EXPECT_EQ(access.get()->read("bfD0").uint32LittleEndian(), 60u);
    EXPECT_NO_THROW(access.get()->read("bfE0"));
    std::vector<std::string> messages;
    std::ifstream log(HXLog::filePath());
    for (std::string line; std::getline(log, line);) messages.push_back(line.substr(line.find("] ") + 2));
    EXPECT_EQ(smcReopenings(messages), 1u);
}

#endif

}  // namespace
}  // namespace halvex
