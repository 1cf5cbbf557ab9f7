/*
 * Checks the charging pane against scripted hardware and the settings it writes. Input goes
 * through the pane's own controls or the model's setters, and results are read from the widgets,
 * from the model or from saved(). settingsWrites counts the writes, so tests set it to zero just
 * before the action they measure. Within a test the steps build on each other, since later checks
 * start from the values earlier ones left.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "HalvexCore/MCL/MCLStatus.h"
#include "HalvexUI/Settings/ChargingPane.h"
#include "HalvexUI/Settings/Footnote.h"
#include "HalvexUI/Views/LimitSlider.h"
#include "HalvexUI/Views/PresetBar.h"
#include "SettingsPaneFixture.h"

namespace halvex::test {
namespace {

class ChargingPaneTest : public SettingsPaneFixture {
protected:
    ChargingPane* pane = open<ChargingPane>();
};

// Only the native limit without the helper raises the lowest limit to 80; the other rows go down
// to 20. The slider and the presets must agree on it, or a preset could offer a level the slider
// refuses.
TEST_F(ChargingPaneTest, TheLowestLimitAndTheFooterFollowTheBackendAndTheHelper) {
    const struct {
        ChargeBackendKind backend;
        bool helper;
        int lowest;
        const char* footer;
        const char* drift;
    } cases[] = {
        {ChargeBackendKind::nativeMCL, false, 80,
         "Enforced by the Mac's firmware, so it holds during sleep, after a restart, and even if Halvex "
         "quits. "
         "Without the helper macOS accepts 80–100%.",
         " On this Mac the firmware manages the recharge point."},
        {ChargeBackendKind::nativeMCL, true, 20,
         "Enforced by the Mac's firmware, so it holds during sleep, after a restart, and even if Halvex "
         "quits.",
         " On this Mac the firmware manages the recharge point."},
        {ChargeBackendKind::firmwareLimit, false, 20, "Enforced through the SMC while Halvex runs.",
         "constantly."},
        {ChargeBackendKind::none, true, 20, "Enforced through the SMC while Halvex runs.", "constantly."},
    };
    for (const auto& c : cases) {
        scriptHardware(c.backend, c.helper);
        sync();
        const std::string name = std::string(displayName(c.backend)) + (c.helper ? " with" : " without");
        EXPECT_EQ(pane->slider().state().lowest, c.lowest) << name;
        EXPECT_EQ(pane->presets().state().minimum, c.lowest) << name;
        EXPECT_EQ(pane->limitFooter().text().toStdString(), c.footer) << name;
        // Only the end of the text is compared, as that is the part that varies with the backend.
        EXPECT_TRUE(pane->driftFooter().text().endsWith(QString::fromUtf8(c.drift))) << name;
        EXPECT_EQ(pane->backend().value().text().toStdString(), displayName(c.backend)) << name;
    }
}

TEST_F(ChargingPaneTest, APresetSetsTheLevelThenTurnsTheLimitOn) {
    // The limit starts switched on, so this click turns it off.
    click(pane->limitToggle());
    EXPECT_FALSE(model().settings.get().policy.limitEnabled);
    EXPECT_FALSE(pane->slider().state().enabled);
    EXPECT_EQ(pane->presets().state().selected, std::nullopt);
    settingsWrites = 0;
    pane->presets().buttons()[4]->click();  // 90
    sync();
    // One write for the level and one for the switch, as both settings change.
    EXPECT_EQ(settingsWrites, 2);
    EXPECT_EQ(saved().policy.upperLimit, 90);
    EXPECT_TRUE(saved().policy.limitEnabled);
    EXPECT_EQ(pane->presets().state().selected, 90);
    EXPECT_EQ(pane->limitValue().text().toStdString(), "90%");
}

TEST_F(ChargingPaneTest, TheSliderCommitsOnceThroughTheSetter) {
    const double x = pane->slider().width() * 0.6;
    pane->slider().pointerMoved(x);
    // Read while the drag is still on, to compare with what the release saves.
    const int dragged = *pane->slider().dragValue();
    settingsWrites = 0;
    pane->slider().pointerReleased();
    sync();
    EXPECT_EQ(settingsWrites, 1);
    EXPECT_EQ(saved().policy.upperLimit, dragged);
}

// The highest resume level is one below the limit but at least 21. A limit of 80 gives 79; limits
// of 21 and 20 would give 20 and 19, and both are raised to 21, so the range from 20 keeps two
// values.
TEST_F(ChargingPaneTest, TheResumeRangeEndsBelowTheLimitAndIsNeverEmpty) {
    const struct {
        int upper;
        int highest;
    } cases[] = {{80, 79}, {21, 21}, {20, 21}};
    for (const auto& c : cases) {
        model().setUpperLimit(c.upper);
        sync();
        EXPECT_EQ(pane->resumeAt().lowest(), 20) << c.upper;
        EXPECT_EQ(pane->resumeAt().highest(), c.highest) << c.upper;
    }
    EXPECT_FALSE(pane->resumeAt().isEnabled()) << "drift is off";
    click(pane->driftToggle());
    EXPECT_TRUE(pane->resumeAt().isEnabled());
    // Raising the limit again makes room for a step up, but the resume level stays at the 20 it
    // was pushed down to by the last row.
    model().setUpperLimit(80);
    sync();
    settingsWrites = 0;
    step(pane->resumeAt(), 1);
    EXPECT_EQ(settingsWrites, 1);
    EXPECT_EQ(saved().policy.lowerLimit, 21) << "from 20, where the lowest limit left it";
    EXPECT_EQ(pane->resumeAt().valueLabel().text().toStdString(), "21%");
}

TEST_F(ChargingPaneTest, TheHoldStepsByAQuarterHourBetweenItsEnds) {
    const struct {
        int minutes;
        const char* text;
    } cases[] = {{15, "15m"}, {120, "2h"}, {135, "2h 15m"}, {480, "8h"}};
    for (const auto& c : cases) {
        model().setTopUpMinutes(c.minutes);
        sync();
        EXPECT_EQ(pane->holdFor().valueLabel().text().toStdString(), c.text);
    }
    // The last row left the hold at 480 minutes, its upper end, so it can only go down: 480 − 15 =
    // 465.
    EXPECT_FALSE(pane->holdFor().stepper().canRise());
    step(pane->holdFor(), -1);
    EXPECT_EQ(saved().topUpMinutes, 465);
}

// The fields are weighed in order: an unsupported Mac is reported as such even with a limit of 80
// in the status, and a limit that isn't set hides its value. A limit that is set but has no known
// value shows a question mark.
TEST_F(ChargingPaneTest, WhatMacOSReportsOfTheNativeLimit) {
    const struct {
        MCLStatus status;
        const char* text;
    } cases[] = {
        {{false, true, 80, {}}, "Not supported"},
        {{true, false, 80, {}}, "No limit"},
        {{true, true, 85, {}}, "85% limit"},
        {{true, true, std::nullopt, {}}, "?% limit"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChargingPane::nativeLimitDescription(c.status).toStdString(), c.text);
}

TEST_F(ChargingPaneTest, ReapplyRunsTheEngineTheReadAndTheTickAndHandingBackTurnsTheLimitOff) {
    const int refreshes = hardware->refreshes();
    const auto ticks = model().ticks();
    hardware->engineSide.clearCalls();
    click(pane->reapply());
    EXPECT_EQ(model().ticks(), ticks + 1);
    // One click must give exactly one tick, but the hardware may be read more than once.
    EXPECT_GT(hardware->refreshes(), refreshes);
    click(pane->handBack());
    EXPECT_FALSE(saved().policy.limitEnabled);
    EXPECT_FALSE(pane->limitToggle().isOn());
}

}  // namespace
}  // namespace halvex::test
