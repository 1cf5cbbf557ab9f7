/*
 * Checks how the controller picks a charging backend and judges whether its helper daemon is
 * there. A scripted daemon logs each request, a recording sleeper logs each pause and a manual
 * clock moves time, so the tests can count probes, retries and skipped detections exactly.
 * Detection probes the daemon and reads the machine's offers in one go, and refresh runs it again
 * when forced or when five seconds have passed. Time-outs, fast failures and refusals each change
 * the availability state in their own way.
 */
#include <gtest/gtest.h>

#include "HardwareControllerTestSupport.h"
#include "Platform/RootPrefix.h"

namespace halvex {
namespace {

using test::ControllerRig;
using test::ScriptedHelperDaemon;
using Kind = HelperProbe::Kind;

TEST(HardwareControllerDetectionTest, EachModelGetsTheFirstBackendItOffers) {
    struct Case {
        std::optional<std::string_view> model;  // absent: no SMC access
        bool nativeSupported;                   // without SMC access; a laptop has its own
        ChargeBackendKind expected;
    };
    // Where a model offers several backends, the expected one shows the order of preference:
    // native limit, firmware band, tahoe, legacy, then bclm. A backend counts only when its keys
    // are complete, so a model with CH0B alone falls through to bclm.
    const std::vector<Case> cases = {
        {"native", false, ChargeBackendKind::nativeMCL},  // wins over its CHTE key
        {std::nullopt, true, ChargeBackendKind::nativeMCL},
        {"firmware", false, ChargeBackendKind::firmwareLimit},
        {"tahoe", false, ChargeBackendKind::smcTahoe},
        {"short-band", false, ChargeBackendKind::smcTahoe},  // a two-byte bfF0 is no band
        {"legacy", false, ChargeBackendKind::smcLegacy},
        {"ch0b-only", false, ChargeBackendKind::bclm},  // CH0B needs CH0C
        {"bclm", false, ChargeBackendKind::bclm},
        {"none", false, ChargeBackendKind::none},
        {"desktop", false, ChargeBackendKind::none},
        {std::nullopt, false, ChargeBackendKind::none},
    };
    for (const auto& c : cases) {
        ControllerRig rig(c.model, c.nativeSupported);
        const auto controller = rig.makeController();
        EXPECT_EQ(controller->backend(), c.expected)
            << c.model.value_or("no SMC") << (c.nativeSupported ? " with native" : "");
        // Availability does not depend on the backend: the daemon answers for each model here,
        // even where no charge control is found.
        EXPECT_TRUE(controller->helperAvailable());
    }
}

TEST(HardwareControllerDetectionTest, DetectionRunsAtMostOnceInFiveSecondsUnlessForced) {
    ControllerRig rig("firmware");
    const auto controller = rig.makeController();
    // Making the controller already detected once. A detection with an answering daemon sends one
    // request, so the size of the log counts detections.
    EXPECT_EQ(rig.daemon->requests().size(), 1u);
    EXPECT_EQ(controller->backend(), ChargeBackendKind::firmwareLimit);

    // The model is swapped beneath the live controller, so a skipped detection shows up as the old
    // backend still being reported.
    rig.laptop->machine().setModel("bclm");
    rig.clock->advance(4.9);
    controller->refresh(false);
    EXPECT_EQ(rig.daemon->requests().size(), 1u);
    EXPECT_EQ(controller->backend(), ChargeBackendKind::firmwareLimit);

    // Brings the total to 4.9 + 0.1 = 5 seconds, the first moment at which an unforced refresh
    // detects again.
    rig.clock->advance(0.1);
    controller->refresh(false);
    EXPECT_EQ(rig.daemon->requests().size(), 2u);
    EXPECT_EQ(controller->backend(), ChargeBackendKind::bclm);

    rig.laptop->machine().setModel("tahoe");
    // No time has passed since the last detection, so only the forced flag can let this one
    // through.
    controller->refresh(true);
    EXPECT_EQ(rig.daemon->requests().size(), 3u);
    EXPECT_EQ(controller->backend(), ChargeBackendKind::smcTahoe);

    // A wall clock set back does not hold detection off.
    rig.clock->set(rig.clock->now() - 3600);
    // The wall clock now reads 3595 seconds earlier than at the last detection. Measuring the
    // interval by it would block detection for an hour, so the fourth request shows that the
    // controller does not.
    rig.clock->advance(5);
    controller->refresh(false);
    EXPECT_EQ(rig.daemon->requests().size(), 4u);
}

TEST(HardwareControllerDetectionTest, AControllerMadeToDetectLaterWaitsForNothingUntilItsFirstRefresh) {
    ControllerRig rig("firmware");
    // With the daemon stopped, a probe at construction would fail and leave a retry pause in the
    // sleep log, so the empty log below proves that none was made.
    rig.stopDaemon();
    const auto controller = rig.makeController(HardwareController::FirstDetection::atFirstRefresh);
    // Made without a probe or the pause after a failed one: the starting values stand.
    EXPECT_TRUE(rig.sleeper->sleeps().empty());
    EXPECT_EQ(controller->backend(), ChargeBackendKind::none);
    EXPECT_FALSE(controller->helperAvailable());

    // The first refresh detects, though not forced; the next within five seconds does not.
    rig.startDaemon();
    // The clock has not moved since construction, so this passes only because a controller that
    // has never detected is not held to the five seconds.
    controller->refresh(false);
    EXPECT_EQ(controller->backend(), ChargeBackendKind::firmwareLimit);
    EXPECT_TRUE(controller->helperAvailable());
    EXPECT_EQ(rig.daemon->requests().size(), 1u);
    rig.clock->advance(1);
    controller->refresh(false);
    EXPECT_EQ(rig.daemon->requests().size(), 1u);
}

TEST(HardwareControllerDetectionTest, AConnectedProbeKeepsTheDaemonsStatus) {
    ControllerRig rig(std::nullopt);
    const auto controller = rig.makeController();
    const auto detection = controller->detection();
    EXPECT_TRUE(detection.helperAvailable);
    EXPECT_EQ(detection.lastHelperStatus, ScriptedHelperDaemon::sampleStatus());
    EXPECT_EQ(detection.lastHelperProbe, HelperProbe::connected(ScriptedHelperDaemon::sampleStatus()));
    EXPECT_EQ(detection.consecutiveTimeouts, 0);
    // A probe that succeeds at once needs no retry, so nothing was slept.
    EXPECT_TRUE(rig.sleeper->sleeps().empty());
}

TEST(HardwareControllerDetectionTest, AFastFailureIsProbedOnceMoreAfterAPause) {
    ControllerRig rig(std::nullopt);
    rig.stopDaemon();
    const auto controller = rig.makeController();
    // One pause of 0.3 s means exactly one retry: the second failure is accepted as the result.
    EXPECT_EQ(rig.sleeper->sleeps(), std::vector<double>{0.3});
    EXPECT_FALSE(controller->helperAvailable());
    EXPECT_EQ(controller->lastHelperProbe(), HelperProbe::missingSocket());

    // The second probe's result replaces the first.
    rig.sleeper->onSleep([&] { rig.startDaemon(); });
    // The daemon comes up during the pause, so the first probe still finds no socket and the
    // second connects. Five seconds must pass because the refresh is not forced.
    rig.clock->advance(5);
    controller->refresh(false);
    EXPECT_EQ(rig.sleeper->sleeps().size(), 2u);
    EXPECT_TRUE(controller->helperAvailable());
    EXPECT_TRUE(controller->lastHelperProbe().isConnected());

    // A daemon that is there but not listening fails fast too, and twice.
    rig.sleeper->onSleep(nullptr);
    rig.stopDaemon();
    // Occupies the socket path without listening on it, which the probe must tell apart from a
    // missing socket: notRunning here, missingSocket above.
    test::FakeDaemon bound(RootPrefix::resolve(HelperClient::socketPath), test::FakeDaemon::Mode::boundOnly);
    controller->refresh(true);
    // Construction, the second refresh and this one paused once each, which makes three.
    EXPECT_EQ(rig.sleeper->sleeps().size(), 3u);
    EXPECT_FALSE(controller->helperAvailable());
    EXPECT_EQ(controller->lastHelperProbe(), HelperProbe::notRunning());
    EXPECT_EQ(controller->lastHelperStatus(), std::nullopt);
}

TEST(HardwareControllerDetectionTest, AnAvailableDaemonSurvivesTwoTimeOutsInARow) {
    ControllerRig rig(std::nullopt);
    const auto controller = rig.makeController();
    // The probe result expected to remain on show while time-outs are still being tolerated.
    const HelperProbe connected = HelperProbe::connected(ScriptedHelperDaemon::sampleStatus());

    enum class Answer { status, silence, refusal };
    struct Step {
        Answer answer;
        bool available;
        int timeouts;
        HelperProbe probe;
        int requests;  // probes sent for this step
    };
    // The steps run on one controller, so each starts from the state the last one left. The first
    // two silences keep the helper available with its old probe and status, and the third drops
    // it. A refusal gets no such grace: it is retried once, hence two requests, then drops the
    // helper and sets the count back to 0. The silence after it counts 1 but cannot bring the
    // helper back, as the grace only covers one that was available.
    const std::vector<Step> steps = {
        {Answer::silence, true, 1, connected, 1},  // a time-out is never retried
        {Answer::silence, true, 2, connected, 1},
        {Answer::silence, false, 3, HelperProbe::timeout(), 1},
        {Answer::silence, false, 4, HelperProbe::timeout(), 1},  // still counted while unavailable
        {Answer::status, true, 0, connected, 1},
        {Answer::silence, true, 1, connected, 1},
        {Answer::refusal, false, 0, HelperProbe::failed("daemon busy"), 2},
        {Answer::silence, false, 1, HelperProbe::timeout(), 1},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        rig.daemon->setHandler(
            [answer = step.answer](const HelperRequest& request) -> std::optional<HelperReply> {
                // An empty reply leaves the request unanswered, which the controller sees as a
                // time-out.
                if (answer == Answer::silence) return std::nullopt;
                if (answer == Answer::refusal) return ScriptedHelperDaemon::failure(request, "daemon busy");
                return ScriptedHelperDaemon::answer(request);
            });
        // Empties the log so that the count below covers this step's probes alone.
        rig.clearRequests();
        // Forced because the test does not advance the clock, so the five-second rule would
        // otherwise skip steps.
        controller->refresh(true);
        const auto detection = controller->detection();
        EXPECT_EQ(detection.helperAvailable, step.available) << "step " << i;
        EXPECT_EQ(detection.consecutiveTimeouts, step.timeouts) << "step " << i;
        EXPECT_EQ(detection.lastHelperProbe, step.probe)
            << "step " << i << ": " << detection.lastHelperProbe.summary();
        // The status is held exactly as long as the helper counts as available, including through
        // tolerated time-outs.
        EXPECT_EQ(detection.lastHelperStatus.has_value(), step.available) << "step " << i;
        EXPECT_EQ(static_cast<int>(rig.daemon->requests().size()), step.requests) << "step " << i;
    }
}

TEST(HardwareControllerDetectionTest, AnUnreadableNativeStatusCountsAsUnsupported) {
    class ThrowingNativeLimit final : public NativeLimitControl {
    public:
        // The exception must not escape detection: it has to read as no native support, so that
        // the search goes on to the bclm backend.
        MCLStatus status() override { throw std::runtime_error("agent gone"); }
        void setLimit(int) override {}
        void disable() override {}
    };
    ControllerRig rig("bclm");
    // Built directly and not through the rig, so that the throwing control can be passed in.
    HardwareController controller(
        {rig.smc, std::make_shared<ThrowingNativeLimit>(), nullptr, rig.clock, rig.sleeper});
    EXPECT_EQ(controller.backend(), ChargeBackendKind::bclm);
    EXPECT_EQ(controller.currentAppliedLimit(), 100);
}

}  // namespace
}  // namespace halvex
