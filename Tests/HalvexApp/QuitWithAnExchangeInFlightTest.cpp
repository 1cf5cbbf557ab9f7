// The application model's end while the daemon program has stopped in the middle of the charge
// engine's exchange: the end still ends, by its own clock, and what it and the engine sent is
// carried out, in order, once the daemon goes on.
#ifdef HALVEX_HELPER_PROGRAM

#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <chrono>
#include <future>

#include "Halvex/Model/AppModel.h"
#include "Halvex/Settings/AppSettings.h"
#include "Platform/Dispatch/QueueLabels.h"
#include "Platform/Dispatch/ThreadName.h"
#include "Support/App/AppModelOnLaptop.h"
#include "Support/PollUntil.h"
#include "Support/StoppedProcess.h"
#include "Support/ThreadCalls.h"

namespace halvex {
namespace {

TEST(QuitWithAnExchangeInFlightTest, TheEndEndsAndTheDaemonHandsEverythingBackOnceItGoesOn) {
    test::AppModelOnLaptop rig([](AppSettings& s) {
        s.policy.upperLimit = 70;
        s.disableSleepCompletely = true;
    });
    rig.laptop.machine().setCharge(66);
    rig.laptop.machine().plug();
    ASSERT_TRUE(rig.waitUntilServing());
    AppModel& model = rig.start();
    ASSERT_TRUE(
        rig.runUntil([&] { return rig.status().limitPercent == 70 && rig.status().sleepDisabled; }, 60));
    model.engine().startDischarge(50, false);
    ASSERT_TRUE(rig.runUntil([&] { return rig.status().adapterCut; }, 60));

    {
        const test::StoppedProcess stopped(rig.daemon.pid());
        // The engine ends the discharge: the limit back, then the cut's release, each a
        // request to the stopped daemon, the first of them in flight when the end begins.
        model.engine().stopDischarge("Stopped");
        ASSERT_TRUE(test::pollUntil(60, [] {
            return test::threadsIn(SYS_recvfrom, 0, ThreadName::shortened(QueueLabels::engine)) > 0;
        })) << "the engine never waited for the stopped daemon";
        auto end = std::async(std::launch::async, [&model] { model.shutdown(); });
        ASSERT_EQ(end.wait_for(std::chrono::seconds(60)), std::future_status::ready)
            << "the end waited for the stopped daemon";
    }
    rig.settle();
    EXPECT_TRUE(test::pollUntil(60, [&] {
        const auto status = rig.status();
        return status.limitPercent == 70 && !status.adapterCut && !status.sleepDisabled;
    })) << "the daemon did not hand everything back once it went on";
}

}  // namespace
}  // namespace halvex

#endif
