/*
 * Clicks the rows of the general settings pane and follows each change into the model's settings,
 * the saved copy and back to the row. The fixture supplies the model, the window, a scripted login
 * item and the settingsWrites counter, which a test sets to zero before the action it measures.
 * After a reading is published, sync() has to run before the pane is checked.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "HalvexUI/Settings/GeneralPane.h"
#include "Platform/Qt/TaskbarPresence.h"
#include "SettingsPaneFixture.h"

namespace halvex::test {
namespace {

class GeneralPaneTest : public SettingsPaneFixture {
protected:
    GeneralPane* pane = open<GeneralPane>();
};

TEST_F(GeneralPaneTest, EachSwitchWritesItsFieldOnceAndARefreshWritesNothing) {
    // Pairs each switch with its settings field through member pointers, so a further switch needs
    // only another line here.
    const struct {
        const char* name;
        ToggleRow& (GeneralPane::*row)() const;
        bool AppSettings::*field;
    } cases[] = {
        {"raw gauge", &GeneralPane::rawGauge, &AppSettings::useHardwarePercentage},
        {"power path", &GeneralPane::powerPath, &AppSettings::showPowerFlow},
        {"top apps", &GeneralPane::topApps, &AppSettings::showTopApps},
        {"low battery", &GeneralPane::lowBattery, &AppSettings::lowBatteryAlert},
        {"notifications", &GeneralPane::notifications, &AppSettings::notificationsEnabled},
    };
    for (const auto& c : cases) {
        const bool before = model().settings.get().*c.field;
        EXPECT_EQ((pane->*c.row)().isOn(), before) << c.name;
        // Reset for each switch, so that the count covers a single click.
        settingsWrites = 0;
        click((pane->*c.row)());
        EXPECT_EQ(settingsWrites, 1) << c.name;
        EXPECT_EQ(model().settings.get().*c.field, !before) << c.name;
        EXPECT_EQ(saved().*c.field, !before) << c.name;
        EXPECT_EQ((pane->*c.row)().isOn(), !before) << c.name;
    }
    // A refresh sets the switches from the model. If that were taken for a click, it would write
    // the settings again, and the count would no longer be 0.
    settingsWrites = 0;
    pane->refresh();
    publishReading(reading(70, true));
    sync();
    EXPECT_EQ(settingsWrites, 0);
}

TEST_F(GeneralPaneTest, LaunchAtLoginGoesThroughTheLoginItemAndStaysOffWhenItFails) {
    click(pane->launchAtLogin());
    EXPECT_EQ(loginItem->calls, std::vector<std::string>{"register"});
    EXPECT_TRUE(model().settings.get().launchAtLogin);

    // The item is registered by now, so this second click tries to switch it off. As that fails,
    // the stored value stays true.
    loginItem->failure = "denied";
    click(pane->launchAtLogin());
    EXPECT_TRUE(model().settings.get().launchAtLogin);
    EXPECT_TRUE(pane->launchAtLogin().isOn()) << "the switch returns to the stored state";
    ASSERT_TRUE(model().errorMessage.get());
    EXPECT_EQ(*model().errorMessage.get(), "Could not update the login item: denied");
}

TEST_F(GeneralPaneTest, TheDockIconSwitchSavesAndMovesTheWindowsInAndOutOfTheTaskbar) {
    // The presence is static and outlives a test, so it is put into a known state first.
    TaskbarPresence::setShown(false);
    click(pane->dockIcon());
    EXPECT_TRUE(saved().showDockIcon);
    EXPECT_TRUE(TaskbarPresence::shown());
    click(pane->dockIcon());
    EXPECT_FALSE(saved().showDockIcon);
    EXPECT_FALSE(TaskbarPresence::shown());
}

TEST_F(GeneralPaneTest, TheWarningLevelFollowsTheWarningNotTheNotifications) {
    click(pane->notifications());
    EXPECT_FALSE(pane->lowBattery().isEnabled());
    EXPECT_TRUE(pane->lowBattery().isOn()) << "keeps its value";
    EXPECT_TRUE(pane->warningLevel().isVisibleTo(&window));
    EXPECT_TRUE(pane->warningLevel().isEnabled());
    EXPECT_EQ(pane->warningLevel().valueLabel().text().toStdString(), "15%");

    // Notifications go back on first, because the low battery switch is disabled without them and
    // would ignore the click.
    click(pane->notifications());
    click(pane->lowBattery());
    EXPECT_FALSE(pane->warningLevel().isVisibleTo(&window));
    click(pane->lowBattery());
    EXPECT_TRUE(pane->warningLevel().isVisibleTo(&window));

    // Twelve steps are enough to go from 15 to 50, and then from 50 down to 5. Any steps left over
    // must leave the level at its bound.
    for (int i = 0; i < 12; ++i) step(pane->warningLevel(), 1);
    EXPECT_EQ(model().settings.get().lowBatteryAlertLevel, 50);
    EXPECT_FALSE(pane->warningLevel().stepper().canRise());
    for (int i = 0; i < 12; ++i) step(pane->warningLevel(), -1);
    EXPECT_EQ(model().settings.get().lowBatteryAlertLevel, 5);
    EXPECT_EQ(pane->warningLevel().valueLabel().text().toStdString(), "5%");
}

TEST_F(GeneralPaneTest, TheRawGaugeCaptionShowsBothReadings) {
    BatterySnapshot snapshot;
    // An empty snapshot has no raw value, so the caption does without numbers.
    EXPECT_EQ(GeneralPane::hardwareCaption(snapshot).toStdString(),
              "The gauge's raw value instead of macOS's rounded percentage.");
    snapshot.percentage = 80;
    // The raw value is shown with one decimal, 79.46 as 79.5, beside the whole 80.
    snapshot.hardwarePercentage = 79.46;
    EXPECT_EQ(GeneralPane::hardwareCaption(snapshot).toStdString(),
              "The gauge's raw value (79.5%) instead of macOS's rounded 80%.");
    publishReading(snapshot);
    sync();
    EXPECT_EQ(pane->rawGauge().titles().caption()->text(), GeneralPane::hardwareCaption(snapshot));
}

}  // namespace
}  // namespace halvex::test
