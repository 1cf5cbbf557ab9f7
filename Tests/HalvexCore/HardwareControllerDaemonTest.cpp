// The hardware controller against the real daemon program, both on the simulated laptop.
#ifdef HALVEX_HELPER_PROGRAM

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "HalvexCore/Hardware/HardwareController.h"
#include "HardwareControllerTestSupport.h"
#include "Support/SimulatedLaptop.h"
#include "Support/SpawnedProcess.h"

namespace halvex {
namespace {

using test::errorText;
using test::RecordingSleeper;
using test::SimulatedLaptop;
using test::SpawnedProcess;

/// A laptop of one model with the daemon program running as root on its root.
class LaptopWithDaemon {
public:
    // The laptop has to exist first, because the daemon is started with that laptop's root path in
    // its environment.
    explicit LaptopWithDaemon(std::string_view model) : laptop_(model), daemon_(start(laptop_)) {}

    /// Waits (for the real process) until the daemon answers; false after a few seconds.
    bool waitUntilServing() const {
        // At most 500 tries with 10 ms between them, so about five seconds plus the time the pings
        // take. The wait uses the real clock because the daemon is a separate process that does
        // not follow the simulated one.
        for (int attempt = 0; attempt < 500; ++attempt) {
            if (HelperClient().ping()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::unique_ptr<HardwareController> makeController() {
        // The sleeper is built on the laptop's own clock, so the controller's pauses and the
        // laptop's time stay on one timeline.
        sleeper_ = std::make_shared<RecordingSleeper>(laptop_.sharedClock());
        return std::make_unique<HardwareController>(
            HardwareController::Collaborators{smc_, nullptr, nullptr, laptop_.sharedClock(), sleeper_});
    }

    SimulatedLaptop& laptop() { return laptop_; }
    SMCConnection& smc() { return *smc_; }

    /// Charges for two hours of the laptop's time and gives its level.
    double levelAfterCharging() {
        // 120 steps of 60 seconds make the two hours. The status request after each step is what
        // lets the battery move, so advancing the clock alone would not charge it.
        for (int minute = 0; minute < 120; ++minute) {
            laptop_.advance(60);
            laptop_.machine().status();
        }
        return laptop_.machine().status().levelPercent;
    }

private:
    static SpawnedProcess start(const SimulatedLaptop& laptop) {
        SpawnedProcess::Options options;
        // Points the daemon at the simulated laptop's root, so that both sides of the test work on
        // the same machine.
        options.environment = {"HALVEX_ROOT=" + laptop.rootPath()};
        return SpawnedProcess(HALVEX_HELPER_PROGRAM, {"com.halvex.helper"}, options);
    }

    // Declaration order matters here: members are built from top to bottom and destroyed in
    // reverse. The daemon therefore starts after its laptop exists and is gone before the laptop
    // is torn down, and the SMC connection is opened only once the laptop is there.
    SimulatedLaptop laptop_;
    SpawnedProcess daemon_;
    std::shared_ptr<SMCConnection> smc_ = SMCConnection::open();
    std::shared_ptr<RecordingSleeper> sleeper_;
};

/// Moves the laptop's time on while the daemon program, which waits in real time, polls
/// the laptop's native-limit agent.
class LaptopTimeRunning {
public:
    // The thread starts inside the initializer list, which works because stop_ is declared before
    // thread_ and is already false when the loop first reads it.
    explicit LaptopTimeRunning(SimulatedLaptop& laptop)
        : thread_([this, &laptop] {
              while (!stop_) {
                  // Each 5 ms of real sleep moves the laptop by 0.05 s, so its time runs at up to
                  // about ten times real speed.
                  laptop.advance(0.05);
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~LaptopTimeRunning() {
        // The flag has to be raised before the join, or the loop would never end and the
        // destructor would hang.
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(HardwareControllerDaemonTest, TheNativeLimitBelow80IsSetByTheDaemon) {
    LaptopWithDaemon rig("native");
    ASSERT_TRUE(rig.waitUntilServing());
    const auto controller = rig.makeController();
    EXPECT_EQ(controller->backend(), ChargeBackendKind::nativeMCL);
    EXPECT_EQ(controller->lastHelperStatus()->backend, "nativeMCL");

    // Declared after the rig, so its thread is joined before the laptop it refers to is destroyed.
    // Without it the laptop's time would stand still while the daemon waits for the agent to apply
    // a change.
    LaptopTimeRunning time(rig.laptop());
    controller->applyLimit(70, 60);
    EXPECT_EQ(controller->currentAppliedLimit(), 70);
    controller->pauseCharging(40);
    controller->clearLimit();
    EXPECT_EQ(controller->currentAppliedLimit(), std::nullopt);
    EXPECT_FALSE(rig.laptop().machine().status().nativeLimitEnabled);
}

TEST(HardwareControllerDaemonTest, TheFirmwareBandHoldsTheBatteryAtTheLimit) {
    LaptopWithDaemon rig("firmware");
    ASSERT_TRUE(rig.waitUntilServing());
    // Starting at 60 leaves room to charge up to the limit of 70, so the level check below shows a
    // real stop and not merely a battery that was already there.
    rig.laptop().machine().setCharge(60);
    const auto controller = rig.makeController();
    ASSERT_TRUE(controller->helperAvailable());
    EXPECT_EQ(controller->lastHelperStatus()->backend, "smc");
    EXPECT_EQ(controller->backend(), ChargeBackendKind::firmwareLimit);

    controller->applyLimit(70, 60);
    // Reads the band back through a separate SMC connection: 2 in bfF0 switches it on, bfD0 holds
    // the limit of 70 and bfE0 the lower edge, three points below at 67.
    EXPECT_EQ(rig.smc().read("bfF0").uint32LittleEndian(), 2u);
    EXPECT_EQ(rig.smc().read("bfD0").uint32LittleEndian(), 70u);
    EXPECT_EQ(rig.smc().read("bfE0").uint32LittleEndian(), 67u);
    EXPECT_EQ(controller->currentAppliedLimit(), 70);
    EXPECT_NEAR(rig.levelAfterCharging(), 70, 0.5);
    EXPECT_FALSE(rig.laptop().machine().status().charging);

    controller->clearLimit();
    EXPECT_EQ(controller->currentAppliedLimit(), std::nullopt);
    // With the band cleared, two more hours must carry the battery on from 70 to nearly full,
    // which shows that the limit was really lifted.
    EXPECT_GT(rig.levelAfterCharging(), 99);
}

TEST(HardwareControllerDaemonTest, EveryWriteBackendPassesTheDaemonsRules) {
    struct Case {
        std::string_view model;
        std::optional<int> applied;  // after applyLimit(75)
    };
    // The expected -1 means that charging is held without a percentage: tahoe and legacy can only
    // inhibit charging, while bclm stores the number itself and reads back 75.
    for (const Case& c : {Case{"tahoe", -1}, Case{"legacy", -1}, Case{"bclm", 75}}) {
        SCOPED_TRACE(c.model);
        LaptopWithDaemon rig(c.model);
        ASSERT_TRUE(rig.waitUntilServing());
        const auto controller = rig.makeController();
        controller->applyLimit(75, 60);
        EXPECT_EQ(controller->currentAppliedLimit(), c.applied);
        controller->pauseCharging(40);
        controller->clearLimit();
        // BCLM still holds a percentage after clearing, so it reads 100, whereas the inhibiting
        // backends have nothing left to report and give no limit.
        EXPECT_EQ(controller->currentAppliedLimit(),
                  c.model == "bclm" ? std::optional<int>(100) : std::nullopt);
    }
}

TEST(HardwareControllerDaemonTest, TheAdapterCutAndTheLEDGoThroughTheDaemonsRules) {
    LaptopWithDaemon rig("firmware");
    ASSERT_TRUE(rig.waitUntilServing());
    const auto controller = rig.makeController();

    controller->setAdapterCut(true);
    EXPECT_TRUE(controller->isAdapterCutActive());
    EXPECT_FALSE(controller->readBattery().isPluggedIn);
    controller->setAdapterCut(false);
    EXPECT_TRUE(controller->readBattery().isPluggedIn);

    controller->setMagSafeLED(3);
    EXPECT_EQ(rig.smc().readUInt8("ACLC"), 3);
    // The refusal comes back as the error text, and the read after it shows that the rejected 7
    // left the earlier 3 in place.
    EXPECT_EQ(errorText([&] { controller->setMagSafeLED(7); }), "ACLC accepts one byte from [0, 1, 2, 3]");
    EXPECT_EQ(rig.smc().readUInt8("ACLC"), 3);
}

}  // namespace
}  // namespace halvex

#endif
