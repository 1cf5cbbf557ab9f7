/*
 * Follows the heat threshold between the saved settings, the model and the pane's slider and text.
 * Tests change one side, call sync to let the change through, and read the other side. Saved
 * settings may hold a threshold the slider cannot reach, so slider and text are checked apart.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QSlider>
#include <QTest>

#include "EventLoopWait.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Settings/HeatPane.h"
#include "HalvexUI/Views/KeyboardFocus.h"
#include "SettingsPaneFixture.h"
#include "SliderRing.h"

namespace halvex::test {
namespace {

class HeatPaneTest : public SettingsPaneFixture {
protected:
    HeatPane* pane = open<HeatPane>();
};

TEST_F(HeatPaneTest, AStoredThresholdBeyondTheSliderShowsAtItsEndAndSavesNothing) {
    changeSettings([](AppSettings& s) { s.policy.heatThresholdCelsius = 60; });
    sync();
    // Forgets the write made while arranging, so that what is counted comes from the refresh
    // alone.
    settingsWrites = 0;
    pane->refresh();
    sync();
    EXPECT_EQ(pane->slider().value(), 55);
    EXPECT_EQ(pane->thresholdText().text().toStdString(), "60°C");
    EXPECT_EQ(settingsWrites, 0);
    EXPECT_EQ(saved().policy.heatThresholdCelsius, 60);

    // The user's move writes every step at once.
    pane->slider().triggerAction(QAbstractSlider::SliderSingleStepSub);
    sync();
    EXPECT_EQ(settingsWrites, 1);
    EXPECT_EQ(saved().policy.heatThresholdCelsius, 54);
    EXPECT_EQ(pane->thresholdText().text().toStdString(), "54°C");
}

TEST_F(HeatPaneTest, ARefreshNeverMovesTheSliderUnderTheUsersHand) {
    pane->slider().setSliderDown(true);
    // The value is saved while the handle is still held down, before any release.
    pane->slider().setSliderPosition(33);
    sync();
    EXPECT_EQ(saved().policy.heatThresholdCelsius, 33);
    model().setHeatThreshold(45);
    sync();
    EXPECT_EQ(pane->slider().value(), 33) << "kept while dragged";
    pane->slider().setSliderDown(false);
    // Letting go is followed by a new model value, 44, and that is what moves the slider again.
    model().setHeatThreshold(44);
    sync();
    EXPECT_EQ(pane->slider().value(), 44);
}

TEST_F(HeatPaneTest, TheThresholdIsDisabledWhileProtectionIsOffAndTheStateFollowsTheEngine) {
    EXPECT_FALSE(pane->thresholdBlock().isEnabled());
    EXPECT_EQ(pane->thresholdText().text().toStdString(), "40°C");
    click(pane->protection());
    EXPECT_TRUE(saved().policy.heatProtectionEnabled);
    EXPECT_TRUE(pane->thresholdBlock().isEnabled());

    // Readings are rounded to one decimal, 31.46 to 31.5, and a whole number keeps its zero.
    const struct {
        std::optional<double> celsius;
        const char* text;
    } temperatures[] = {{std::nullopt, "Unavailable"}, {31.46, "31.5°C"}, {40.0, "40.0°C"}};
    for (const auto& t : temperatures) EXPECT_EQ(HeatPane::temperatureText(t.celsius).toStdString(), t.text);

    EXPECT_EQ(pane->state().value().text().toStdString(), "Normal");
    // The pane was showing "Normal"; the change comes through the model, with no click.
    setEngine(model(), EngineMode::heatPaused(), true);
    sync();
    EXPECT_EQ(pane->state().value().text().toStdString(), "Paused, waiting to cool");
}

TEST_F(HeatPaneTest, TheThresholdSlidersRingStandsOutFromItsOrangeTrackInBothAppearances) {
    changeSettings([](AppSettings& s) { s.policy.heatProtectionEnabled = true; });
    sync();
    QSlider& slider = pane->slider();
    ASSERT_TRUE(slider.isEnabled());
    expectSliderRingStandsOut(window, slider);
}

}  // namespace
}  // namespace halvex::test
