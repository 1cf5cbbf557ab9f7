/*
 * Puts a SubPane on the fixture's model and checks the screen and title of each route, the ways
 * back home, and the path from the energy rules to the settings. The pane reports outwards through
 * callbacks and one notification, and the fixture writes them all into a single list of strings,
 * so a comparison covers their order as well as their number. Screens belong to a route and are
 * replaced when the route changes. The last test needs just the model and checks its lowest limit
 * for each kind of charging hardware.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "Halvex/Model/AppNotifications.h"
#include "Halvex/Settings/SettingsPane.h"
#include "HalvexUI/Analytics/AnalyticsPane.h"
#include "HalvexUI/Energy/EnergyPane.h"
#include "HalvexUI/Energy/LinkButton.h"
#include "HalvexUI/Popover/ActionsPane.h"
#include "HalvexUI/Popover/BackButton.h"
#include "HalvexUI/Popover/LimitPane.h"
#include "HalvexUI/Popover/SubPane.h"
#include "HalvexUI/Popover/SubPaneHeader.h"
#include "HalvexUI/Views/LimitSlider.h"
#include "HalvexUI/Views/PillButton.h"
#include "PaneOnModel.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "PointerEvents.h"

namespace halvex::test {
namespace {

// A fixed answer for the pane's health callback, so a test can recognise it when it arrives on the
// analytics screen.
const MacOSHealthInfo health{91, "Normal", 120};

class SubPaneTest : public PaneOnModel {
protected:
    SubPaneTest() {
        // The notification carries its pane as an untyped object. Anything that is not a
        // SettingsPane is written down as "select nothing", so a wrong payload fails the
        // comparison instead of passing unseen.
        selections = notifications->observe(kSelectSettingsPaneNotification, [this](const std::any& object) {
            const SettingsPane* pane = notificationObject<SettingsPane>(object);
            calls.push_back(pane ? "select " + std::string(rawValue(*pane)) : "select nothing");
        });
        subPane =
            host(new SubPane({model(), *notifications,
                              [this](Qt::FocusReason reason) {
                                  // A key's reason makes the focus show at home.
                                  calls.push_back(reason == Qt::ShortcutFocusReason ? "home by key" : "home");
                              },
                              [this] { calls.push_back("open settings"); },
                              [] { return std::optional<MacOSHealthInfo>(health); }}));
    }

    // Runs on the fixture's main queue, so a posted selection reaches `calls` once a test has
    // called settle().
    std::shared_ptr<NotificationCenter> notifications = std::make_shared<NotificationCenter>(mainQueue);
    NotificationCenter::Observation selections;
    std::vector<std::string> calls;
    SubPane* subPane = nullptr;
};

TEST_F(SubPaneTest, EachRouteHasItsTitleAndScreen) {
    const struct {
        PopoverRoute route;
        const char* title;
        // Tells the screen by its class, since the title alone would not show that the right
        // widget was made.
        std::function<bool(QWidget*)> isScreen;
    } cases[] = {
        {PopoverRoute::limit, "Charge limit",
         [](QWidget* w) { return qobject_cast<LimitPane*>(w) != nullptr; }},
        {PopoverRoute::actions, "Actions",
         [](QWidget* w) { return qobject_cast<ActionsPane*>(w) != nullptr; }},
        {PopoverRoute::analytics, "Analytics",
         [](QWidget* w) { return qobject_cast<AnalyticsPane*>(w) != nullptr; }},
        {PopoverRoute::energy, "Energy use",
         [](QWidget* w) { return qobject_cast<EnergyPane*>(w) != nullptr; }},
    };
    for (const auto& c : cases) {
        subPane->showRoute(c.route);
        processPostedEvents();
        EXPECT_EQ(subPane->route(), c.route);
        EXPECT_EQ(subPane->header().title().toStdString(), c.title);
        EXPECT_TRUE(c.isScreen(subPane->screen())) << c.title;
        // Going from route to route must not leave a second header behind.
        EXPECT_EQ(subPane->findChildren<SubPaneHeader*>().size(), 1u);
    }
    // Home is not a sub-pane screen, so it has an empty title.
    EXPECT_EQ(subPaneTitle(PopoverRoute::home).toStdString(), "");
}

TEST_F(SubPaneTest, AnalyticsStartsAfreshOnChargeOverTwelveHoursOnEveryEntry) {
    subPane->showRoute(PopoverRoute::analytics);
    // A QPointer turns null when its widget is destroyed, which lets the test see the deletion
    // without touching a dead object.
    QPointer<QWidget> first = subPane->screen();
    subPane->showRoute(PopoverRoute::limit);
    // The old screen is deleted by a posted event, which has to be delivered by hand here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "leaving the route discards its screen";
    subPane->showRoute(PopoverRoute::analytics);
    auto* analytics = qobject_cast<AnalyticsPane*>(subPane->screen());
    ASSERT_TRUE(analytics);
    EXPECT_EQ(analytics->metric(), ChartMetric::charge);
    EXPECT_EQ(analytics->range(), ChartRange::h12);
    // The value comes from the callback given to the SubPane, so this shows that it is passed on
    // to the screen.
    EXPECT_EQ(analytics->macOSHealth(), std::optional<MacOSHealthInfo>(health));
}

TEST_F(SubPaneTest, TheBackControlAndEscapeReturnHome) {
    subPane->showRoute(PopoverRoute::limit);
    BackButton& back = subPane->header().backButton();
    // Two points from the right edge, to show that the control answers across its width and not
    // just at its arrow.
    click(back, QPointF(back.width() - 2, back.height() / 2.0));
    // The pane reports the wish to go home and leaves the change to its owner: its limit screen is
    // still there for the next step.
    EXPECT_EQ(calls, std::vector<std::string>{"home"});

    // Escape pressed while a control inside has the keyboard reaches the frame.
    auto* slider = subPane->screen()->findChild<LimitSlider*>();
    ASSERT_TRUE(slider);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Qt hands a key press that a widget ignores on to its parent, so the slider must leave Escape
    // alone for the frame to get it. The entry "home by key" shows that the focus reason came
    // through.
    QCoreApplication::sendEvent(slider, &escape);
    EXPECT_EQ(calls, (std::vector<std::string>{"home", "home by key"}));
    // And so it does on the frame itself, with nothing focused inside.
    subPane->showRoute(PopoverRoute::actions);
    // A new event, because the first already carries the accepted state from its own delivery.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(subPane, &again);
    EXPECT_EQ(calls, (std::vector<std::string>{"home", "home by key", "home by key"}));
    // The frame is no Tab stop: it draws no focus.
    EXPECT_EQ(subPane->focusPolicy(), Qt::NoFocus);
}

TEST_F(SubPaneTest, TheEnergyRulesOpenTheSettingsThenSelectTheEnergyPane) {
    subPane->showRoute(PopoverRoute::energy);
    auto* energy = qobject_cast<EnergyPane*>(subPane->screen());
    ASSERT_TRUE(energy);
    EXPECT_EQ(energy->rulesButton().text().toStdString(), "Rules");
    click(energy->rulesButton(), QPointF(5, 5));
    // The settings open through a direct callback, while the selection goes through the queue and
    // arrives here. In the list the opening must come first.
    settle();
    EXPECT_EQ(calls, (std::vector<std::string>{"open settings", "select energy"}));
}

TEST_F(SubPaneTest, TheLowestLimitIsEightyOnlyOnTheNativeLimitWithoutTheDaemon) {
    // The first two rows differ just in the helper: with it the native limit goes down to 20,
    // without it the floor is 80. The other backends are tried without the helper and still give
    // 20.
    const struct {
        ChargeBackendKind backend;
        bool helper;
        int expected;
    } cases[] = {
        {ChargeBackendKind::nativeMCL, false, 80}, {ChargeBackendKind::nativeMCL, true, 20},
        {ChargeBackendKind::smcTahoe, false, 20},  {ChargeBackendKind::firmwareLimit, false, 20},
        {ChargeBackendKind::none, false, 20},
    };
    for (const auto& c : cases) {
        // Each case sets the hardware anew on the same model, so the lowest limit has to follow
        // the change and not keep its first value.
        scriptHardware(c.backend, c.helper);
        EXPECT_EQ(model().minimumLimit(), c.expected) << rawValue(c.backend) << " " << c.helper;
    }
}

}  // namespace
}  // namespace halvex::test
