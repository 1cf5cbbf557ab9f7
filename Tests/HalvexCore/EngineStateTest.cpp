/*
 * Checks the value types that describe the engine: calibration phases, modes, the state holding
 * them, and events. A phase is the innermost value: a calibration mode takes its title from it,
 * and an event can carry it. Titles are display text and raw values are the JSON form, so the two
 * are tested separately. Modes and events compare by kind and payload together, which lets a
 * changed date or message count as a change.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "HalvexCore/Engine/CalibrationPhase.h"
#include "HalvexCore/Engine/EngineEvent.h"
#include "HalvexCore/Engine/EngineMode.h"
#include "HalvexCore/Engine/EngineState.h"

namespace halvex {
namespace {

TEST(EngineStateTest, CalibrationPhasesHaveTheirRawValuesAndTitles) {
    struct Case {
        CalibrationPhase phase;
        const char* raw;
        const char* title;
    };
    // The raw strings are what JSON stores, so renaming one makes existing data unreadable,
    // whereas a title can change without touching stored values.
    const std::vector<Case> cases = {
        {CalibrationPhase::charging, "charging", "Charging to 100%"},
        {CalibrationPhase::holding, "holding", "Holding at 100%"},
        {CalibrationPhase::discharging, "discharging", "Discharging to 10%"},
        {CalibrationPhase::restoring, "restoring", "Restoring your limit"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rawValue(c.phase), c.raw);
        EXPECT_EQ(title(c.phase), c.title);
        // Lookup and JSON conversion are both tested in each direction, so a phase added to only
        // one mapping shows up once it has a row here.
        EXPECT_EQ(calibrationPhaseFromRawValue(c.raw), c.phase);
        EXPECT_EQ(nlohmann::json(c.phase), c.raw);
        EXPECT_EQ(nlohmann::json(c.raw).get<CalibrationPhase>(), c.phase);
    }
    // Matching is case-sensitive. The lookup reports an unknown name as nullopt, while the JSON
    // conversion throws; it does not fall back to some phase, as nlohmann's enum macro would.
    EXPECT_EQ(calibrationPhaseFromRawValue("Charging"), std::nullopt);
    EXPECT_THROW(nlohmann::json("resting").get<CalibrationPhase>(), nlohmann::json::exception);
    // Numbers are refused too, so a phase cannot be stored by its position in the enum.
    EXPECT_THROW(nlohmann::json(2).get<CalibrationPhase>(), nlohmann::json::exception);
}

TEST(EngineStateTest, ModeTitlesAndBusyness) {
    struct Case {
        EngineMode mode;
        const char* title;
        bool busy;
    };
    // Only top-up, discharging and calibration are busy; a heat pause or a failure is not. Titles
    // do not identify a mode: topUp and the charging phase of calibration both read "Charging to
    // 100%". A failure's title leaves out its message, which has to be shown separately.
    const std::vector<Case> cases = {
        {EngineMode::normal(), "Charge limit active", false},
        {EngineMode::topUp(Date{1000}), "Charging to 100%", true},
        {EngineMode::discharging(60, Date{5}), "Discharging to 60%", true},
        {EngineMode::discharging(5, Date{5}), "Discharging to 5%", true},
        {EngineMode::calibration(CalibrationPhase::holding), "Holding at 100%", true},
        {EngineMode::calibration(CalibrationPhase::restoring), "Restoring your limit", true},
        {EngineMode::heatPaused(), "Paused for temperature", false},
        {EngineMode::failed("The adapter did not disconnect."), "Action failed", false},
        {EngineMode::failed(""), "Action failed", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.mode.title(), c.title);
        // Only the mode is set on a fresh state, so the expected busyness follows from the mode
        // alone.
        EngineState state;
        state.mode = c.mode;
        EXPECT_EQ(state.isBusy(), c.busy) << c.title;
    }
}

TEST(EngineStateTest, ModesAreEqualOnlyWithEqualPayloads) {
    EXPECT_EQ(EngineMode(), EngineMode::normal());
    EXPECT_EQ(EngineMode::discharging(60, Date{10}), EngineMode::discharging(60, Date{10}));
    // One unit of difference in the date is enough to make two modes unequal, even with the same
    // target.
    EXPECT_NE(EngineMode::discharging(60, Date{10}), EngineMode::discharging(60, Date{11}));
    EXPECT_NE(EngineMode::discharging(60, Date{10}), EngineMode::discharging(50, Date{10}));
    EXPECT_NE(EngineMode::topUp(Date{1}), EngineMode::topUp(Date{2}));
    EXPECT_NE(EngineMode::calibration(CalibrationPhase::charging),
              EngineMode::calibration(CalibrationPhase::holding));
    EXPECT_NE(EngineMode::failed("a"), EngineMode::failed("b"));
    EXPECT_NE(EngineMode::normal(), EngineMode::heatPaused());
    // The kind is compared as well as the payload, so a mode with a phase never equals one
    // without.
    EXPECT_NE(EngineMode::calibration(CalibrationPhase::charging), EngineMode::normal());
}

TEST(EngineStateTest, NewStateHasTheInitialValues) {
    // A new state must claim nothing that has not been reported yet: no backend, helper, session
    // or error. The heatPaused flag is separate from the mode of that name, and both start
    // inactive.
    const EngineState state;
    EXPECT_EQ(state.mode, EngineMode::normal());
    EXPECT_EQ(state.policy, ChargePolicy::defaultPolicy());
    EXPECT_EQ(state.backend, ChargeBackendKind::none);
    EXPECT_FALSE(state.helperAvailable);
    EXPECT_FALSE(state.appliedLimit);
    EXPECT_FALSE(state.lastError);
    EXPECT_FALSE(state.note);
    EXPECT_FALSE(state.sessionStartedAt);
    EXPECT_FALSE(state.sessionDeadline);
    EXPECT_FALSE(state.sessionTarget);
    EXPECT_FALSE(state.heatPaused);
    EXPECT_FALSE(state.helperStatus);
    EXPECT_FALSE(state.calibratedAt);
    EXPECT_FALSE(state.sailingHolding);
    EXPECT_FALSE(state.isBusy());
}

TEST(EngineStateTest, EventsCarryTheirPayloads) {
    EXPECT_EQ(EngineEvent::limitReached(80).percent(), 80);
    EXPECT_EQ(EngineEvent::heatPaused(40.25).celsius(), 40.25);
    EXPECT_EQ(EngineEvent::dischargeFinished("Reached 60%").text(), "Reached 60%");
    EXPECT_EQ(EngineEvent::calibrationPhase(CalibrationPhase::holding).phase(), CalibrationPhase::holding);
    EXPECT_EQ(EngineEvent::error("x").kind(), EngineEvent::Kind::error);
    // Equal text is not enough: an error and an info event with the same message differ by kind.
    EXPECT_NE(EngineEvent::error("x"), EngineEvent::info("x"));
    EXPECT_NE(EngineEvent::limitReached(80), EngineEvent::limitReached(100));
    // The description keeps one decimal for a whole number: 40 prints as "40.0", where a default
    // stream would print "40" and std::to_string "40.000000".
    EXPECT_EQ(EngineEvent::heatPaused(40).description(), "heatPaused(40.0)");
    EXPECT_EQ(EngineEvent::calibrationPhase(CalibrationPhase::restoring).description(),
              "calibrationPhase(restoring)");
}

}  // namespace
}  // namespace halvex
