/*
 * Puts one shared controller under load from three reader threads while two others keep re-running
 * detection, and checks that what the readers see stays consistent. The readers spin until an
 * atomic flag is raised, which happens after both refreshers have been joined, so reads can
 * overlap detection for its whole run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "HardwareControllerTestSupport.h"

namespace halvex {
namespace {

using test::ControllerRig;

TEST(HardwareControllerConcurrencyTest, FieldsReadWhileDetectionRunsAreWholeCopies) {
    ControllerRig rig("firmware");
    const auto controller = rig.makeController();

    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!done) {
                const auto detection = controller->detection();
                // Both fields come from one returned copy, so they must agree even if a refresh
                // lands right after the call.
                EXPECT_EQ(detection.helperAvailable, detection.lastHelperStatus.has_value());
                EXPECT_EQ(controller->backend(), ChargeBackendKind::firmwareLimit);
                controller->lastHelperProbe().summary();
                controller->lastHelperStatus();
                controller->consecutiveTimeouts();
                controller->helperAvailable();
                controller->currentAppliedLimit();
            }
        });
    }
    std::vector<std::thread> refreshers;
    for (int i = 0; i < 2; ++i) {
        refreshers.emplace_back([&, i] {
            for (int n = 0; n < 20; ++n) {
                // Thread 0 forces on even n and thread 1 on odd n, which mixes forced and
                // rate-limited refreshes.
                controller->refresh(n % 2 == i);
                rig.clock->advance(1);
            }
        });
    }
    for (auto& thread : refreshers) thread.join();
    // Must come before the readers are joined, since their loops end only on this flag.
    done = true;
    for (auto& thread : readers) thread.join();
    EXPECT_TRUE(controller->helperAvailable());
}

}  // namespace
}  // namespace halvex
