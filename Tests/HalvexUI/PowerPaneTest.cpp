/*
 * Drives the power settings pane by clicks and picks, then checks both ends: the settings saved or
 * the calls that reach the scripted hardware, and what the widgets show afterwards. Each action is
 * followed by sync or settle where work is still queued, before the result is read. A click is
 * treated as a request: the Low Power Mode switch waits for a reading, and the sleep state is
 * checked after a helper status and a tick. Other tests cover the controls without the helper and
 * the row that offers or refuses its installation.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <thread>

#include "Halvex/HelperSetup/HelperInstaller.h"
#include "HalvexUI/Settings/HelperRequiredRow.h"
#include "HalvexUI/Settings/PowerPane.h"
#include "SettingsPaneFixture.h"
#include "Support/App/FolderCheckRecorder.h"
#include "Support/BundlePlaces.h"
#include "Support/InstallerScriptBundle.h"

namespace halvex::test {
namespace {

class PowerPaneTest : public SettingsPaneFixture {
protected:
    // The test framework builds a new fixture for each test, so each body starts with a freshly
    // opened pane.
    PowerPane* pane = open<PowerPane>();

    // Picks an entry as a user would. Setting the index from code does not make a QComboBox emit
    // activated, so the signal is sent by hand; without it, a handler listening for user picks
    // would not run.
    void choose(LowPowerAutomation automation) {
        const int index = pane->automation().findData(static_cast<int>(automation));
        pane->automation().setCurrentIndex(index);
        Q_EMIT pane->automation().activated(index);
        sync();
    }
};

TEST_F(PowerPaneTest, TheThresholdShowsOnlyForTheBelowALevelChoice) {
    EXPECT_EQ(pane->automation().count(), 3);
    EXPECT_EQ(pane->automation().itemText(2).toStdString(), "On battery below a level");
    EXPECT_FALSE(pane->threshold().isVisibleTo(&window));
    choose(LowPowerAutomation::onBattery);
    EXPECT_EQ(saved().lowPowerAuto, LowPowerAutomation::onBattery);
    EXPECT_FALSE(pane->threshold().isVisibleTo(&window));
    choose(LowPowerAutomation::belowThreshold);
    EXPECT_TRUE(pane->threshold().isVisibleTo(&window));
    EXPECT_EQ(pane->threshold().valueLabel().text().toStdString(), "30%");
    // One step is five points, so the threshold goes from the 30% shown to 35.
    step(pane->threshold(), 1);
    EXPECT_EQ(saved().lowPowerThreshold, 35);

    settingsWrites = 0;
    // This change comes from outside the pane, so the picker has to follow it. Resetting the
    // counter just before lets a write caused by that refresh show up as a second one.
    changeSettings([](AppSettings& s) { s.lowPowerAuto = LowPowerAutomation::off; });
    sync();
    EXPECT_EQ(settingsWrites, 1) << "only the change itself; the picker's refresh writes nothing";
    EXPECT_EQ(pane->automation().currentIndex(), 0);
}

TEST_F(PowerPaneTest, TheAutomationListIsReadByItsRowsTitleWithTheEntryItShows) {
    // A plain drop-down here is named by its entry, which the label naming it then hides.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&pane->automation());
    ASSERT_NE(read, nullptr);
    // Two different entries are picked so that the name is seen to stay the same while the text
    // follows the entry.
    for (const LowPowerAutomation automation : {LowPowerAutomation::onBattery, LowPowerAutomation::off}) {
        choose(automation);
        EXPECT_EQ(read->text(QAccessible::Name).toStdString(), "Turn on automatically");
        QAccessibleTextInterface* text = read->textInterface();
        ASSERT_NE(text, nullptr) << "the entry is not read as the list's text";
        EXPECT_EQ(text->text(0, text->characterCount()), pane->automation().currentText());
    }
}

TEST_F(PowerPaneTest, WithoutTheHelperItsControlsAreDisabledAndTheKeepAwakeSwitchesWork) {
    scriptHardware(ChargeBackendKind::firmwareLimit, false);
    // This choice brings up the threshold, so it is checked as disabled in the state where the
    // pane shows it.
    choose(LowPowerAutomation::belowThreshold);
    for (QWidget* control :
         {static_cast<QWidget*>(&pane->lowPowerMode()), &pane->automationRow(),
          static_cast<QWidget*>(&pane->threshold()), static_cast<QWidget*>(&pane->disableSleep())})
        EXPECT_FALSE(control->isEnabled());
    EXPECT_TRUE(pane->helperRow().isVisibleTo(&window));
    EXPECT_EQ(pane->helperRow().text().text().toStdString(), "Changing Low Power Mode needs the helper.");
    EXPECT_TRUE(pane->awakeWhileCharging().isEnabled());
    click(pane->displayAwake());
    EXPECT_TRUE(saved().keepDisplayAwake);
    EXPECT_TRUE(assertions->displayAwake) << "taken at once";
    click(pane->displayAwake());
    EXPECT_FALSE(assertions->displayAwake);

    // The helper is now reported as present. The open pane must take this up by itself, without
    // being closed and opened again.
    scriptHardware(ChargeBackendKind::firmwareLimit, true);
    sync();
    EXPECT_FALSE(pane->helperRow().isVisibleTo(&window));
    EXPECT_TRUE(pane->disableSleep().isEnabled());
}

TEST_F(PowerPaneTest, TheHelperRowSaysWhyWhereTheInstallIsRefused) {
    // The recorder is created before the pane is reopened, so the folder checks started in the
    // loop are counted.
    const FolderCheckRecorder checks;
    scriptHardware(ChargeBackendKind::firmwareLimit, false);
    HelperRequiredRow& row = pane->helperRow();
    for (const BundlePlace& place : bundlePlaces()) {
        SCOPED_TRACE(place.name);
        // A new bundle is made for each place and goes away at the end of the pass, so one place's
        // folder state does not carry over to the next.
        const InstallerScriptBundle bundle(true);
        ASSERT_TRUE(place.hold(bundle.folder.path()));
        // The pane opened again: the row asks for the folders to be checked.
        pane->hide();
        pane->show();
        sync();
        ASSERT_EQ(row.button().text().toStdString(), "Install Helper…");
        // Visibility is asked relative to the row, so this holds whether or not the row itself is
        // shown. The button and the refusal text exclude each other.
        EXPECT_EQ(row.button().isVisibleTo(&row), place.offered);
        EXPECT_EQ(row.refusal().isVisibleTo(&row), !place.offered);
        if (!place.offered) {
            EXPECT_EQ(row.refusal().text().toStdString(), HelperInstaller::moveFirstText);
        }
    }
    // Walking folders can block, so none of the checks may have run on the thread that drives the
    // window.
    EXPECT_EQ(checks.on(std::this_thread::get_id()), 0) << "the folders were walked on the main thread";
    // The skip comes last: without root the checks above have already run, and a failure among
    // them still fails the test.
    if (::geteuid() != 0) GTEST_SKIP() << placesNeedRoot;
}

TEST_F(PowerPaneTest, TheLowPowerSwitchAsksTheHelperAndShowsTheSystemsState) {
    // The click sends one call to the helper and leaves the switch off. It turns on after a
    // published reading carries lowPowerMode, so a request that had no effect is not shown as
    // done.
    click(pane->lowPowerMode());
    EXPECT_EQ(hardware->switches(), std::vector<std::string>{"lowPower(true)"});
    EXPECT_FALSE(pane->lowPowerMode().isOn()) << "until a reading says so";
    BatterySnapshot on = reading(65, true, true);
    on.lowPowerMode = true;
    publishReading(on);
    sync();
    EXPECT_TRUE(pane->lowPowerMode().isOn());
}

TEST_F(PowerPaneTest, DisablingSleepGoesToTheHelperAndTheStateFollowsItsStatus) {
    EXPECT_EQ(pane->currentState().value().text().toStdString(), "Normal");
    click(pane->disableSleep());
    EXPECT_TRUE(saved().disableSleepCompletely);
    // The setting is stored by the click itself, while the call to the helper is looked for after
    // the queued work has settled.
    settle();
    EXPECT_EQ(hardware->switches(), std::vector<std::string>{"sleep(true)"});
    hardware->engineSide.setHelperStatus(
        HelperStatus("2.0", 42, false, true, false, std::nullopt, "firmwareLimit", Date{}, std::nullopt, 2));
    // The new status has to be in place before this tick, which takes it up; sync then brings the
    // pane's text up to date.
    tickOnce();
    sync();
    EXPECT_EQ(pane->currentState().value().text().toStdString(), "Sleep disabled");
}

}  // namespace
}  // namespace halvex::test
