// The helper pane as a user meets it on a desktop: the settings window on a real X
// server, clicked where its buttons are drawn. Each action tells its outcome beside the
// control that caused it, and nothing moves: a second click at the same place meets the
// same control.
#ifdef HALVEX_HELPER_PROGRAM

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "EventLoopWait.h"
#include "HalvexCore/Logger/HXLog.h"
#include "HalvexUI/Settings/ActionStatus.h"
#include "HalvexUI/Settings/HelperPane.h"
#include "HalvexUI/Settings/SettingsView.h"
#include "HalvexUI/Windows/SettingsWindow.h"
#include "LaptopProcesses.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Support/App/AppModelOnLaptop.h"
#include "Support/App/ScriptedDiagnosticsSource.h"
#include "Support/DesktopUnderTest.h"
#include "Support/DisplayRequired.h"
#include "Support/InstallerScriptBundle.h"

namespace halvex::test {
namespace {

/// Where each button of the pane that a user can see is, in the window's coordinates.
std::map<std::string, QRect> buttonPlaces(const HelperPane& pane, const QWidget& window) {
    std::map<std::string, QRect> places;
    for (const QAbstractButton* button : pane.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&window)) continue;
        places[button->text().toStdString()] = QRect(button->mapTo(&window, QPoint()), button->size());
    }
    return places;
}

/// Lets the window lay out and draw what the model published.
void settleScreen(AppModelOnLaptop& rig) {
    for (int round = 0; round < 3; ++round) {
        rig.mainQueue->drain();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        processPostedEvents();
    }
}

TEST(HelperPaneOnDisplay, EveryActionLeavesTheControlsWhereTheyWere) {
    const DesktopUnderTest* desktop = DesktopUnderTest::current();
    ASSERT_NE(desktop, nullptr) << "no desktop was started";
    HALVEX_REQUIRE_DISPLAY(*desktop);

    const InstallerScriptBundle bundle(true);
    AppModelOnLaptop rig([](AppSettings& settings) { settings.hasCompletedOnboarding = true; });
    ASSERT_TRUE(rig.waitUntilServing());
    // Keys for the SMC section to list once refreshed, as a machine that has them would.
    auto machine = std::make_shared<ScriptedDiagnosticsSource>();
    machine->reports = {SMCKeyReport::unreadable("CH0B", "not found"),
                        SMCKeyReport::unreadable("CHTE", "busy")};
    machine->status = HelperStatus("2.0.1", 412, false, false, false, std::nullopt, "firmwareLimit", Date{},
                                   std::nullopt, 2);
    rig.adjustServices = [&](AppModel::Services& services) { services.diagnosticsSource = machine; };
    AppModel& model = rig.start();
    rig.run(4);
    ASSERT_TRUE(model.helperAvailable.get());
    // The support block is there after a failed install; the log once the daemon wrote one.
    model.lastInstallFailure.set(std::string("The helper did not start."));
    if (!std::filesystem::exists(HXLog::filePath())) std::ofstream(HXLog::filePath()) << "started\n";

    NotificationCenter notifications(rig.mainQueue);
    SettingsWindow window(model, notifications, SettingsPane::helper);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* pane = window.findChild<HelperPane*>();
    ASSERT_NE(pane, nullptr);
    // Where the desktop opens nothing, as on a bare X server.
    pane->setLogOpener([](const QString&) { return false; });
    settleScreen(rig);

    const struct {
        const char* button;
        const ActionStatus* place;
        std::function<bool()> done;
        const char* outcome;
    } actions[] = {
        {"Refresh", nullptr, [&] { return !model.keyReports.get().empty(); }, ""},
        {"Copy diagnostics", &pane->diagnosticsStatus(),
         [&] {
             return model.statusMessage.get() == "Diagnostics copied. Paste them into your support email.";
         },
         "Diagnostics copied. Paste them into your support email."},
        {"Show helper log", &pane->diagnosticsStatus(), [] { return true; }, nullptr},
        {"Copy Diagnostics", &pane->supportStatus(),
         [&] {
             return model.statusMessage.get() == "Diagnostics copied. Paste them into your support email.";
         },
         "Diagnostics copied. Paste them into your support email."},
        {"Copy Terminal Command", &pane->supportStatus(),
         [&] {
             return model.statusMessage.get() ==
                    "Command copied. Paste it into Terminal and enter your password.";
         },
         "Command copied. Paste it into Terminal and enter your password."},
    };
    const std::string logOutcome = "Could not open " + HXLog::filePath() + ".";
    for (const auto& action : actions) {
        SCOPED_TRACE(action.button);
        // Scrolled to, as a user would, before anything is measured.
        for (QAbstractButton* button : pane->findChildren<QAbstractButton*>()) {
            if (button->text() == QString::fromUtf8(action.button))
                window.view().detailScroll().ensureWidgetVisible(button);
        }
        settleScreen(rig);
        const std::map<std::string, QRect> before = buttonPlaces(*pane, window);
        ASSERT_TRUE(before.contains(action.button));
        const QPoint target = before.at(action.button).center();
        // Clicked where it is drawn, through the window as the X server delivers a click.
        QPointer<QWidget> hit = window.childAt(target);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->property("text").toString().toStdString(), action.button);
        model.statusMessage.set(std::nullopt);
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, target);
        ASSERT_TRUE(processEventsUntil([&] {
            rig.settle();
            rig.mainQueue->drain();
            return action.done();
        })) << "the action did not finish";
        settleScreen(rig);

        if (action.place) {
            EXPECT_EQ(action.place->status().toStdString(),
                      action.outcome ? std::string(action.outcome) : logOutcome);
            EXPECT_TRUE(action.place->isVisible());
        }
        const std::map<std::string, QRect> after = buttonPlaces(*pane, window);
        for (const auto& [name, place] : before) {
            ASSERT_TRUE(after.contains(name)) << name << " went away";
            const QRect now = after.at(name);
            EXPECT_LE(std::abs(now.left() - place.left()), 2) << name;
            EXPECT_LE(std::abs(now.top() - place.top()), 2) << name;
            EXPECT_LE(std::abs(now.width() - place.width()), 2) << name;
            EXPECT_LE(std::abs(now.height() - place.height()), 2) << name;
        }
        // A second click at the same place meets the same control.
        hit = window.childAt(target);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->property("text").toString().toStdString(), action.button);
    }
}

}  // namespace
}  // namespace halvex::test

#endif
