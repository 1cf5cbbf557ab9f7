/*
 * Checks which SMC writes and daemon requests each controller operation causes, on simulated
 * laptops with different charging keys. A test builds a rig, replaces the daemon's handler where
 * it wants refusals, makes the controller, runs an operation and compares the recorded writes, the
 * error text and the state read back. Where the handler decides whether the daemon counts as
 * available, it has to be set before makeController, whose detection runs at once by default.
 * Writes are compared as ordered lists, so an extra, missing or swapped write fails a test.
 */
#include <gtest/gtest.h>

#include "HardwareControllerTestSupport.h"

namespace halvex {
namespace {

using test::ControllerRig;
using test::errorText;
using test::ScriptedHelperDaemon;
using Writes = std::vector<std::string>;

const std::string needsHelper = "This operation needs the Halvex helper. Install it from Settings.";
const std::string noBackend = "No charge-control mechanism is available on this Mac";

/// One operation on a fresh controller over a laptop of one model, with the SMC
/// writes the daemon received and the limit read back afterwards.
struct Case {
    std::string_view model;
    std::string name;
    std::function<void(HardwareController&)> operation;
    Writes writes;
    // Absent when no limit is in force; -1 when charging is inhibited through an on/off key, which
    // holds no percentage to read back.
    std::optional<int> appliedAfter;
};

void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + ": " + c.name);
        // A new rig for each case, so that neither register contents nor recorded writes carry
        // over from the case before.
        ControllerRig rig(c.model);
        const auto controller = rig.makeController();
        EXPECT_EQ(errorText([&] { c.operation(*controller); }), "no error");
        EXPECT_EQ(rig.smcWrites(), c.writes);
        EXPECT_EQ(controller->currentAppliedLimit(), c.appliedAfter);
    }
}

// The band is switched off through bfF0, its upper and lower ends are written, and then it is
// switched on with 02. Values are four bytes, lowest first: 0x46 is 70 and 0x43 is 67, three below
// it.
const Writes band70 = {"bfF0 00000000", "bfD0 46000000", "bfE0 43000000", "bfF0 02000000"};
// Three below 20 would be 17, but the lower end stops at 20 as well, so both ends hold 0x14.
const Writes band20 = {"bfF0 00000000", "bfD0 14000000", "bfE0 14000000", "bfF0 02000000"};
// The upper end is 0x64, which is 100, and the lower 0x61, which is 97.
const Writes band100 = {"bfF0 00000000", "bfD0 64000000", "bfE0 61000000", "bfF0 02000000"};

TEST(HardwareControllerWritesTest, ApplyLimitWritesEachBackendsKeysInOrder) {
    auto apply = [](int limit) { return [limit](HardwareController& c) { c.applyLimit(limit, 50); }; };
    // Backends that store a level bring it into 20 to 100 first: 10 is written as 0x14 and 150 as
    // 0x64. The on/off keys can only inhibit or allow, so 99 already inhibits on tahoe and only
    // 100 of the tested limits allows charging. The legacy model needs the same value in both of
    // its keys.
    check({
        {"firmware", "70", apply(70), band70, 70},
        {"firmware", "20", apply(20), band20, 20},
        {"firmware", "10 counts as 20", apply(10), band20, 20},
        {"firmware", "150 counts as 100", apply(150), band100, 100},
        {"tahoe", "100 allows", apply(100), {"CHTE 00000000"}, std::nullopt},
        {"tahoe", "99 inhibits", apply(99), {"CHTE 01000000"}, -1},
        {"legacy", "70 inhibits", apply(70), {"CH0B 02", "CH0C 02"}, -1},
        {"legacy", "100 allows", apply(100), {"CH0B 00", "CH0C 00"}, std::nullopt},
        {"bclm", "70", apply(70), {"BCLM 46"}, 70},
        {"bclm", "10 counts as 20", apply(10), {"BCLM 14"}, 20},
        {"bclm", "150 counts as 100", apply(150), {"BCLM 64"}, 100},
    });
}

TEST(HardwareControllerWritesTest, PauseHoldsChargingAtTheGivenLevel) {
    auto pause = [](int level) { return [level](HardwareController& c) { c.pauseCharging(level); }; };
    // Where a level can be stored, pausing is the same write as applying a limit at that level: 45
    // gives an upper end of 0x2d and a lower one of 0x2a, which is 42. The level is limited before
    // it is cut to a byte: 300 must become 0x64, where its low byte alone would be 0x2c, or 44.
    check({
        {"firmware",
         "45 programs the band at 45",
         pause(45),
         {"bfF0 00000000", "bfD0 2d000000", "bfE0 2a000000", "bfF0 02000000"},
         45},
        {"firmware", "10 programs the band at 20", pause(10), band20, 20},
        {"tahoe", "inhibits", pause(60), {"CHTE 01000000"}, -1},
        {"legacy", "inhibits", pause(60), {"CH0B 02", "CH0C 02"}, -1},
        {"bclm", "15 writes 20", pause(15), {"BCLM 14"}, 20},
        {"bclm", "300 writes 100", pause(300), {"BCLM 64"}, 100},
    });
}

TEST(HardwareControllerWritesTest, ClearAndAllowUndoTheLimit) {
    auto clear = [](HardwareController& c) { c.clearLimit(); };
    auto allow = [](bool allowed) {
        return [allowed](HardwareController& c) { c.setChargingAllowed(allowed, 60); };
    };
    // Undoing differs by backend. Firmware only switches the band off and then reports no limit,
    // while bclm has no off state, so it writes 100 and still reads back 100. Disallowing writes
    // nothing on these two, because the stored limit is what holds charging; the on/off backends
    // write their inhibit value instead.
    check({
        {"firmware", "clear switches the band off", clear, {"bfF0 00000000"}, std::nullopt},
        {"tahoe", "clear allows", clear, {"CHTE 00000000"}, std::nullopt},
        {"legacy", "clear allows", clear, {"CH0B 00", "CH0C 00"}, std::nullopt},
        {"bclm", "clear writes 100", clear, {"BCLM 64"}, 100},
        {"none", "clear does nothing", clear, {}, std::nullopt},
        {"tahoe", "allowed", allow(true), {"CHTE 00000000"}, std::nullopt},
        {"tahoe", "not allowed", allow(false), {"CHTE 01000000"}, -1},
        {"legacy", "not allowed", allow(false), {"CH0B 02", "CH0C 02"}, -1},
        {"firmware", "allowed clears", allow(true), {"bfF0 00000000"}, std::nullopt},
        {"firmware", "not allowed leaves the band", allow(false), {}, std::nullopt},
        {"bclm", "allowed clears", allow(true), {"BCLM 64"}, 100},
        {"bclm", "not allowed leaves the register", allow(false), {}, 100},
    });
}

TEST(HardwareControllerWritesTest, WithoutABackendChangingChargingFails) {
    ControllerRig rig("none");
    const auto controller = rig.makeController();
    EXPECT_EQ(errorText([&] { controller->applyLimit(80, 50); }), noBackend);
    EXPECT_EQ(errorText([&] { controller->pauseCharging(50); }), noBackend);
    EXPECT_EQ(errorText([&] { controller->setChargingAllowed(true, 50); }), noBackend);
    EXPECT_EQ(errorText([&] { controller->setChargingAllowed(false, 50); }), noBackend);
    // Clearing is the exception: with no backend there is no limit to undo, so it succeeds without
    // a write.
    EXPECT_EQ(errorText([&] { controller->clearLimit(); }), "no error");
    EXPECT_TRUE(rig.smcWrites().empty());
}

TEST(HardwareControllerWritesTest, EveryDaemonOperationRefusesWithoutTheDaemon) {
    // The sleep and low power cases use the model without a charging backend, which shows that
    // their refusal comes from the missing helper and not from a missing backend.
    const std::vector<std::pair<std::string_view, std::function<void(HardwareController&)>>> operations = {
        {"firmware", [](HardwareController& c) { c.applyLimit(70, 50); }},
        {"firmware", [](HardwareController& c) { c.clearLimit(); }},
        {"bclm", [](HardwareController& c) { c.pauseCharging(50); }},
        {"tahoe", [](HardwareController& c) { c.setChargingAllowed(false, 50); }},
        {"legacy", [](HardwareController& c) { c.applyLimit(70, 50); }},
        {"firmware", [](HardwareController& c) { c.setAdapterCut(true); }},
        {"firmware", [](HardwareController& c) { c.setMagSafeLED(1); }},
        {"none", [](HardwareController& c) { c.setSleepDisabled(true); }},
        {"none", [](HardwareController& c) { c.setLowPowerMode(true); }},
    };
    for (const auto& [model, run] : operations) {
        // Clang 14 cannot capture a structured binding in a lambda.
        const auto& operation = run;
        ControllerRig rig(model);
        // A daemon that refuses the probe is unavailable; it records what else arrives.
        rig.daemon->setHandler([](const HelperRequest& r) { return ScriptedHelperDaemon::failure(r, "no"); });
        const auto controller = rig.makeController();
        EXPECT_EQ(errorText([&] { operation(*controller); }), needsHelper) << model;
        // Equal counts mean that only status probes arrived, however many there were: the
        // operation was refused before it sent anything.
        EXPECT_EQ(rig.daemon->requests().size(), rig.daemon->requests(HelperCommand::status).size()) << model;
    }
}

// A sequence stops at the write that fails and the caller gets that write's error. With bfD0
// refused, the band has been switched off and neither the lower end nor the final switching on is
// sent.
TEST(HardwareControllerWritesTest, TheFirstFailedWriteEndsASequence) {
    struct FailureCase {
        std::string_view model;
        std::string refusedKey;
        std::optional<std::string> refusal;  // absent: no reply at all
        Writes writes;
        std::string error;
    };
    const std::vector<FailureCase> cases = {
        {"firmware", "bfD0", "SMC write refused", {"bfF0 00000000", "bfD0 46000000"}, "SMC write refused"},
        {"firmware", "bfF0", std::nullopt, {"bfF0 00000000"}, "Helper did not respond in time"},
        {"legacy", "CH0B", "not privileged", {"CH0B 02"}, "not privileged"},
    };
    for (const auto& c : cases) {
        ControllerRig rig(c.model);
        rig.daemon->setHandler([&rig, c](const HelperRequest& r) -> std::optional<HelperReply> {
            // Only the chosen key is refused. Other requests, the status probe among them, are
            // carried out as usual, so the controller still finds its helper.
            if (r.command != HelperCommand::smcWrite || r.key != c.refusedKey) return rig.carryOut(r);
            if (!c.refusal) return std::nullopt;
            return ScriptedHelperDaemon::failure(r, *c.refusal);
        });
        const auto controller = rig.makeController();
        EXPECT_EQ(errorText([&] { controller->applyLimit(70, 50); }), c.error) << c.model;
        // The refused write is the last entry, because the list holds what arrived and not what
        // succeeded.
        EXPECT_EQ(rig.smcWrites(), c.writes) << c.model;
    }
}

// Cutting tries the model's keys in order and stops at the first that accepts, while restoring
// writes 00 to each of them. Both fail only when no key takes the write.
TEST(HardwareControllerWritesTest, TheAdapterIsCutThroughTheFirstKeyThatTakesTheWrite) {
    {
        ControllerRig rig("firmware");  // CHIE only
        const auto controller = rig.makeController();
        EXPECT_FALSE(controller->adapterCutInForce());
        controller->setAdapterCut(true);
        EXPECT_EQ(rig.smcWrites(), Writes{"CHIE 08"});
        EXPECT_TRUE(controller->isAdapterCutActive());
        EXPECT_TRUE(controller->adapterCutInForce());
        controller->setAdapterCut(false);
        // The list has grown by one because the requests have not been cleared since the cut.
        EXPECT_EQ(rig.smcWrites(), (Writes{"CHIE 08", "CHIE 00"}));
        EXPECT_FALSE(controller->isAdapterCutActive());
        EXPECT_FALSE(controller->adapterCutInForce());
    }
    {
        ControllerRig rig("legacy");  // CH0J and CH0I
        rig.daemon->setHandler([&rig](const HelperRequest& r) -> std::optional<HelperReply> {
            if (r.key == "CH0J") return ScriptedHelperDaemon::failure(r, "CH0J refused");
            return rig.carryOut(r);
        });
        const auto controller = rig.makeController();
        controller->setAdapterCut(true);
        // CH0J is refused, so the cut falls back to CH0I; both attempts are recorded.
        EXPECT_EQ(rig.smcWrites(), (Writes{"CH0J 01", "CH0I 01"}));
        // A cut through a key other than CHIE is in force all the same.
        EXPECT_FALSE(controller->isAdapterCutActive());
        EXPECT_TRUE(controller->adapterCutInForce());

        // Restoring clears every cut key and succeeds when one of them took it.
        rig.clearRequests();
        controller->setAdapterCut(false);
        EXPECT_EQ(rig.smcWrites(), (Writes{"CH0J 00", "CH0I 00"}));
        EXPECT_FALSE(controller->adapterCutInForce());

        // With both keys refused, the error is that of the last one tried, CH0I, for cutting and
        // restoring alike.
        rig.daemon->setHandler([](const HelperRequest& r) -> std::optional<HelperReply> {
            if (r.command == HelperCommand::smcWrite)
                return ScriptedHelperDaemon::failure(r, r.key.value() + " refused");
            return ScriptedHelperDaemon::answer(r);
        });
        EXPECT_EQ(errorText([&] { controller->setAdapterCut(true); }), "CH0I refused");
        EXPECT_EQ(errorText([&] { controller->setAdapterCut(false); }), "CH0I refused");
    }
    // The second entry has no SMC access at all, yet it must give the same error as a laptop
    // without a cut key.
    for (const std::optional<std::string_view> model :
         {std::optional<std::string_view>("none"), std::optional<std::string_view>()}) {
        ControllerRig rig(model);
        const auto controller = rig.makeController();
        EXPECT_EQ(errorText([&] { controller->setAdapterCut(true); }),
                  "This Mac does not expose an adapter-cut key");
        EXPECT_EQ(errorText([&] { controller->setAdapterCut(false); }),
                  "This Mac does not expose an adapter-cut key");
        EXPECT_FALSE(controller->isAdapterCutActive());
        EXPECT_FALSE(controller->adapterCutInForce());
        EXPECT_TRUE(rig.smcWrites().empty());
    }
}

TEST(HardwareControllerWritesTest, TheMagSafeLEDIsSetThroughItsKey) {
    struct LEDCase {
        std::optional<std::string_view> model;
        int mode;
        Writes writes;
        std::string error;
        bool available;
    };
    // The mode is held within one byte, not wrapped: 300 is written as ff, where wrapping would
    // give 2c, and -1 as 00. Unlike the adapter cut, a missing SMC has an error of its own here,
    // apart from that of a missing LED key.
    const std::vector<LEDCase> cases = {
        {"firmware", 2, {"ACLC 02"}, "no error", true},
        {"legacy", 3, {"CHWA 03"}, "no error", true},
        {"firmware", 300, {"ACLC ff"}, "no error", true},  // one byte at most
        {"firmware", -1, {"ACLC 00"}, "no error", true},
        {"none", 1, {}, "This Mac has no controllable MagSafe LED", false},
        {std::nullopt, 1, {}, "SMC unavailable", false},
    };
    for (const auto& c : cases) {
        ControllerRig rig(c.model);
        const auto controller = rig.makeController();
        EXPECT_EQ(errorText([&] { controller->setMagSafeLED(c.mode); }), c.error) << c.mode;
        EXPECT_EQ(rig.smcWrites(), c.writes) << c.mode;
        EXPECT_EQ(controller->magSafeAvailable(), c.available) << c.mode;
    }
}

TEST(HardwareControllerWritesTest, SleepAndLowPowerModeAreForwardedToTheDaemon) {
    // No laptop is needed, since both settings travel only as daemon requests with a flag.
    ControllerRig rig(std::nullopt);
    const auto controller = rig.makeController();
    controller->setSleepDisabled(true);
    controller->setLowPowerMode(false);
    const auto sleep = rig.daemon->requests(HelperCommand::sleepDisabled);
    const auto lowPower = rig.daemon->requests(HelperCommand::lowPowerMode);
    ASSERT_EQ(sleep.size(), 1u);
    ASSERT_EQ(lowPower.size(), 1u);
    EXPECT_EQ(sleep[0].flag, true);
    EXPECT_EQ(lowPower[0].flag, false);

    // Status must still be answered, or the controller would report a missing helper instead of
    // the rejection. The reply carries no error text, so the message falls back to the command's
    // name.
    rig.daemon->setHandler([](const HelperRequest& r) -> std::optional<HelperReply> {
        if (r.command == HelperCommand::status) return ScriptedHelperDaemon::answer(r);
        return HelperReply{r.id, false};
    });
    EXPECT_EQ(errorText([&] { controller->setSleepDisabled(false); }), "helper rejected sleepDisabled");
    EXPECT_EQ(errorText([&] { controller->setLowPowerMode(true); }), "helper rejected lowPowerMode");
}

}  // namespace
}  // namespace halvex
