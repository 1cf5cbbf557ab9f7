/*
 * Runs a real StatusItemController on the fixture's model and checks what the tray draws and says,
 * what the menu rows do, which windows open, and when the popover turns power sampling on and off.
 * A test prepares the model, lets controller() build the controller on first use, then lets queued
 * work run before it looks at the result. Model changes reach the tray this way, while menu rows,
 * links and the quit callback carry actions back. Notifications wait in a queue that deliver()
 * drains, so a check made too early would see the old state.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <memory>

#include "EventLoopWait.h"
#include "Halvex/App/ChargeActions.h"
#include "Halvex/App/UrlHandler.h"
#include "Halvex/Model/AppNotifications.h"
#include "HalvexUI/MenuBar/TrayReadout.h"
#include "HalvexUI/Onboarding/OnboardingView.h"
#include "HalvexUI/Onboarding/SetupView.h"
#include "HalvexUI/Popover/PopoverWindow.h"
#include "HalvexUI/StatusItem/StatusItemController.h"
#include "HalvexUI/Windows/SettingsWindow.h"
#include "HalvexUI/Windows/SetupWindow.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Support/App/AppModelFixture.h"

namespace halvex::test {
namespace {

class StatusItemControllerTest : public AppModelFixture {
protected:
    ~StatusItemControllerTest() override {
        // A first-run window closed for a new tour goes later; it must go before the model.
        controller_.reset();
        // A deferred deletion is just a posted event, and no event loop is turning here to run it.
        // Delivered in this body, it comes before the base fixture is torn down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Builds the controller on the first call and returns the same one afterwards. Tests can
    // therefore change the model and the settings before the controller exists.
    StatusItemController& controller() {
        if (!controller_) {
            // The callback counts requests to quit instead of ending the test program. The last
            // argument gives the controller its tray button; the last test passes false and gets
            // none.
            controller_ = std::make_unique<StatusItemController>(
                model(), notifications, [this] { ++quits; }, true);
            processPostedEvents();
        }
        return *controller_;
    }

    /// Runs the notification centre's queue and Qt's posted events.
    void deliver() {
        // The order lets each stage feed the next: a notification delivered by the drain can post
        // Qt events, which the last call then runs.
        settle();
        notificationQueue->drain();
        processPostedEvents();
    }

    // Searches depth first for an exact title and returns null when there is none. A row's own
    // text is compared before its submenu is entered, so a title used by both yields the row that
    // opens the submenu.
    static QAction* find(QMenu& menu, const QString& title) {
        for (QAction* action : menu.actions()) {
            if (action->text() == title) return action;
            if (action->menu()) {
                if (QAction* inner = find(*action->menu(), title)) return inner;
            }
        }
        return nullptr;
    }

    // Declared before the centre because members are initialised in this order and the centre is
    // built from this queue.
    std::shared_ptr<DrainedMainQueue> notificationQueue = std::make_shared<DrainedMainQueue>();
    NotificationCenter notifications{notificationQueue};
    int quits = 0;
    std::unique_ptr<StatusItemController> controller_;
};

TEST_F(StatusItemControllerTest, RedrawsOnlyWhenTheRenderKeyChangesButTheTooltipFollowsEveryChange) {
    model().start();
    publishReading(reading(72, true, true));
    controller();
    deliver();
    // How often the icon was drawn while starting is not fixed beyond at least once, so the later
    // checks count from this number.
    const int drawn = controller().redrawCount();
    ASSERT_GE(drawn, 1);
    EXPECT_FALSE(controller().image().isNull());
    EXPECT_EQ(controller().accessibleText().toStdString(), "Battery, 72 percent, Connected, charging");
    EXPECT_EQ(controller().trayIcon()->toolTip(),
              QStringLiteral("Halvex · 72% · Connected, charging · limit 80%"));

    // Moving the limit from 80 to 85 changes the tooltip but not the picture, so the count must
    // stand still. The next reading, 73 in place of 72, costs exactly one redraw.
    model().setUpperLimit(85);
    deliver();
    EXPECT_EQ(controller().redrawCount(), drawn);
    EXPECT_EQ(controller().trayIcon()->toolTip(),
              QStringLiteral("Halvex · 72% · Connected, charging · limit 85%"));

    publishReading(reading(73, true, true));
    deliver();
    EXPECT_EQ(controller().redrawCount(), drawn + 1);
}

TEST_F(StatusItemControllerTest, DrawsTheReadoutForTheSlotAndAgainstThePanelColour) {
    model().start();
    publishReading(reading(72, true, true));
    controller();
    deliver();
    // No tray geometry offscreen: the common slot, against a dark panel.
    EXPECT_EQ(controller().slotPixels(), QSize(22, 22));
    EXPECT_EQ(controller().image().size(), QSize(22, 22));
    EXPECT_EQ(controller().lastRender()->panel, TrayReadout::unknownPanel());
    const int drawn = controller().redrawCount();

    const QColor light = QColor(0xee, 0xee, 0xee);
    // A new panel colour redraws the icon once although the reading stayed at 72 percent.
    controller().setPanelColor(light);
    deliver();
    EXPECT_EQ(controller().redrawCount(), drawn + 1);
    EXPECT_EQ(controller().lastRender()->panel, light);
    controller().setPanelColor(std::nullopt);  // an unreadable screen keeps what was learnt
    deliver();
    EXPECT_EQ(controller().lastRender()->panel, light);
    EXPECT_EQ(controller().redrawCount(), drawn + 1);
}

TEST_F(StatusItemControllerTest, WhatTheTraysOneFigureLeavesOutStaysInTheTooltip) {
    model().start();
    publishReading(reading(72, true, true));
    // Set before the first call of controller(), so its first drawing already has both extras
    // switched on.
    changeSettings([](AppSettings& s) {
        s.menuBar.showWatts = true;
        s.menuBar.showTemperature = true;
    });
    controller();
    deliver();
    // The expected watts and temperature come from the model's own reading, so this test checks
    // where they appear and in which order, not how they are formatted.
    const auto shown = model().menuBarReading(model().settings.get().menuBar);
    EXPECT_EQ(controller().trayIcon()->toolTip().toStdString(),
              "Halvex · 72% · Connected, charging · limit 80% · " + shown.wattsText() + " · " +
                  shown.temperatureText());
}

TEST_F(StatusItemControllerTest, TheMenuIsBuiltFromTheModelAndItsRowsAct) {
    // Starts with the limit off, so that the row triggered below has to switch it on as well as
    // set its value.
    model().setLimitEnabled(false);
    deliver();
    // The caller owns the menu it gets. A menu shows the model as it was when built, so the test
    // builds another after each change.
    std::unique_ptr<QMenu> menu(controller().buildMenu());
    ASSERT_TRUE(find(*menu, QStringLiteral("Charge Limit: Off")));
    QAction* settings = find(*menu, QStringLiteral("Settings…"));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    QAction* limit85 = find(*menu, QStringLiteral("85%"));
    ASSERT_TRUE(limit85);
    EXPECT_FALSE(limit85->isChecked());
    // One trigger does two things: it turns the limit on and makes 85 the upper limit.
    limit85->trigger();
    deliver();
    EXPECT_TRUE(model().settings.get().policy.limitEnabled);
    EXPECT_EQ(model().settings.get().policy.upperLimit, 85);

    // The new menu is built before reset() deletes the old one, so pointers found in the old menu,
    // such as limit85, must not be used from here on.
    menu.reset(controller().buildMenu());
    ASSERT_TRUE(find(*menu, QStringLiteral("Charge Limit: 85%")));
    EXPECT_TRUE(find(*menu, QStringLiteral("85%"))->isChecked());
    find(*menu, QStringLiteral("Turn Charge Limit Off"))->trigger();
    deliver();
    EXPECT_FALSE(model().settings.get().policy.limitEnabled);
    menu.reset(controller().buildMenu());
    find(*menu, QStringLiteral("Quit Halvex"))->trigger();
    EXPECT_EQ(quits, 1);
}

TEST_F(StatusItemControllerTest, SettingsOpenOnceAndFollowTheSelectPaneLink) {
    AppModelChargeActions charge(model());
    UrlHandler urls(notifications);
    // The handler gets the controller to open windows with, and shares the notification centre
    // with it for choosing the pane. Both paths must have run before the window is checked, hence
    // deliver().
    urls.setTargets(&charge, &controller());
    urls.handle("halvex://settings/heat");
    deliver();
    SettingsWindow* window = controller().settingsWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Halvex Settings"));
    EXPECT_EQ(window->size(), QSize(880, 640));
    EXPECT_EQ(window->minimumSize(), QSize(780, 560));
    EXPECT_EQ(window->selectedPane(), SettingsPane::heat);

    // Closing hides the window and keeps the object: the next link shows the same pointer again.
    // That link names no pane, so the one chosen before, heat, stays selected.
    window->close();
    urls.handle("halvex://settings");
    deliver();
    EXPECT_EQ(controller().settingsWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->selectedPane(), SettingsPane::heat);
}

TEST_F(StatusItemControllerTest, TheTourAlwaysOpensANewFirstRunWindow) {
    controller().openSetup(false);
    SetupWindow* first = controller().setupWindow();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->showingTour());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Welcome to Halvex"));
    EXPECT_EQ(first->size(), QSize(640, 600));
    // With a first-run window already there, asking again returns that window, whatever the
    // argument. The notification below is what replaces it.
    controller().openSetup(true);
    EXPECT_EQ(controller().setupWindow(), first);

    notifications.post(kShowTourNotification);
    deliver();
    ASSERT_TRUE(controller().setupWindow());
    EXPECT_NE(controller().setupWindow(), first);
    EXPECT_TRUE(controller().setupWindow()->showingTour());

    // The tour ends on the checklist while setup is not done; the checklist finishes setup.
    OnboardingView& onboarding = controller().setupWindow()->onboarding();
    // Ending the tour keeps this window and switches it to the checklist, so the reference to its
    // view stays good for the steps below. That the tour was seen is stored in the defaults.
    onboarding.tourDone();
    EXPECT_FALSE(controller().setupWindow()->showingTour());
    EXPECT_EQ(defaults->boolValue("HXHasSeenTour"), true);
    // The checklist gets a running model, a battery reading and one tick before its button is
    // expected to read Done. Clicking it then records the onboarding as completed and hides the
    // window.
    model().start();
    BatterySnapshot battery = reading(70, true, true);
    battery.cycleCount = 40;
    publishReading(battery);
    tickOnce();
    deliver();
    ASSERT_EQ(onboarding.setup()->closeButton().text(), QStringLiteral("Done"));
    onboarding.setup()->closeButton().click();
    EXPECT_TRUE(model().settings.get().hasCompletedOnboarding);
    EXPECT_FALSE(controller().setupWindow()->isVisible());
}

TEST_F(StatusItemControllerTest, OpeningSamplesFastAndPrimesOrStartsTheEnergySamplerClosingEndsBoth) {
    // Both rounds use the same controller, so the second also shows that opening works again after
    // a dismissal and follows the changed setting.
    for (const bool topApps : {false, true}) {
        changeSettings([&](AppSettings& s) { s.showTopApps = topApps; });
        // Clears what the round before counted, so that the exact numbers below belong to this
        // opening alone.
        energy->resetCounts();
        controller().showPopover();
        ASSERT_TRUE(controller().popover()->isShown());
        EXPECT_TRUE(model().fastPowerSampling());
        // With top apps shown the sampler is started once and not primed; without them it is
        // primed once and not started.
        EXPECT_EQ(energy->starts, topApps ? 1 : 0) << "top apps " << topApps;
        EXPECT_EQ(energy->primes, topApps ? 0 : 1) << "top apps " << topApps;

        controller().popover()->dismiss();
        processPostedEvents();
        EXPECT_FALSE(model().fastPowerSampling());
        // At least one stop is asked for, since a repeated stop does no harm to this check; the
        // sampler must be at rest either way.
        EXPECT_GE(energy->stops, 1);
        EXPECT_FALSE(energy->isRunning());
    }
}

TEST_F(StatusItemControllerTest, ALinkOpensTheDashboardOnItsScreenWithTheSamplerThatScreenKeeps) {
    // With top apps on, the route alone decides whether the sampler runs: home and energy keep it
    // running, the limit screen does not.
    changeSettings([](AppSettings& s) { s.showTopApps = true; });
    struct Opening {
        PopoverRoute route;
        bool sampling;
    };
    for (const Opening& opening : {Opening{PopoverRoute::limit, false}, Opening{PopoverRoute::energy, true},
                                   Opening{PopoverRoute::home, true}}) {
        SCOPED_TRACE(rawValue(opening.route));
        controller().show(opening.route);
        ASSERT_TRUE(controller().popover()->isShown());
        // Checked before any posted event runs, and again after, so a popover that opens on one
        // screen and then moves to the right one fails here.
        EXPECT_EQ(controller().popover()->view().route(), opening.route)
            << "it opened on another screen first";
        processPostedEvents();
        EXPECT_EQ(controller().popover()->view().route(), opening.route);
        EXPECT_EQ(energy->isRunning(), opening.sampling);
        // Closes the popover and lets the closing finish, so the next route starts from a closed
        // popover and not from a switch between screens.
        controller().popover()->dismiss();
        processPostedEvents();
    }
}

TEST_F(StatusItemControllerTest, WithoutATrayThereIsNoButtonToClickOrDraw) {
    // Made apart from the fixture's controller, which is created with a tray.
    StatusItemController trayless(
        model(), notifications, [] {}, false);
    processPostedEvents();
    EXPECT_FALSE(trayless.hasButton());
    EXPECT_EQ(trayless.redrawCount(), 0);
    // Without a button the popover stays hidden when asked for, though the object exists. Settings
    // do not depend on the tray and still open.
    trayless.showPopover();
    EXPECT_FALSE(trayless.popover()->isShown());
    trayless.openSettings();
    EXPECT_TRUE(trayless.settingsWindow()->isVisible());
}

}  // namespace
}  // namespace halvex::test
