/*
 * Drives the dashboard from outside, by notifications, clicks, keys and model changes, and checks
 * the route, the energy monitor's start and stop calls, the measured height, the toast and the
 * window around it. A change reaches the widgets only after the model's queues and the posted
 * events have run, so the helpers here end with update(). Toast times follow the fixture's clock,
 * moved by hand, while measuring, health reads and animated switches wait on the real event loop.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "EventLoopWait.h"
#include "Halvex/Model/AppNotifications.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Popover/NavigationList.h"
#include "HalvexUI/Popover/PopoverWindow.h"
#include "HalvexUI/Popover/StatsRow.h"
#include "HalvexUI/Popover/SubPane.h"
#include "HalvexUI/Popover/ToastBubble.h"
#include "HalvexUI/Popover/ToastTimer.h"
#include "HalvexUI/Views/TopAppsWidget.h"
#include "PointerEvents.h"
#include "PopoverFixture.h"

namespace halvex::test {
namespace {

class PopoverShell : public PopoverFixture {
protected:
    // The notification centre delivers on the model's main queue, so the route changes during
    // update(), not during the post.
    void post(std::any object) {
        notifications.post(kPopoverRouteNotification, std::move(object));
        update();
    }
    int starts() const { return energy->starts; }
    int stops() const { return energy->stops; }
};

TEST_F(PopoverShell, StartsOnHomeAndFollowsTheRouteNotification) {
    EXPECT_EQ(view().route(), PopoverRoute::home);
    post(PopoverRoute::limit);
    EXPECT_EQ(view().route(), PopoverRoute::limit);
    EXPECT_EQ(view().subPane().route(), PopoverRoute::limit);
    EXPECT_TRUE(view().subPane().isVisibleTo(&view()));
    EXPECT_FALSE(home().isVisibleTo(&view()));
    // Anything but a route, or nothing, changes nothing.
    post(std::string("energy"));
    post(std::any());
    EXPECT_EQ(view().route(), PopoverRoute::limit);
    post(PopoverRoute::home);
    EXPECT_TRUE(home().isVisibleTo(&view()));
    EXPECT_FALSE(view().subPane().isVisibleTo(&view()));
}

TEST_F(PopoverShell, ListRowsAndStatsOpenTheirRoutes) {
    view();
    const struct {
        int row;
        PopoverRoute route;
    } rows[] = {{0, PopoverRoute::limit},
                {1, PopoverRoute::actions},
                {2, PopoverRoute::analytics},
                {3, PopoverRoute::energy}};
    for (const auto& r : rows) {
        view().go(PopoverRoute::home);
        NavRow& row = home().navigation().row(r.row);
        // The view isn't shown, so the row gets its width by hand before the click at x 150 can
        // land inside it.
        row.resize(296, row.height());
        click(row, QPointF(150, row.height() / 2.0));
        EXPECT_EQ(view().route(), r.route) << r.row;
    }
    view().go(PopoverRoute::home);
    home().stats().resize(296, 50);
    click(home().stats(), QPointF(200, 20));
    EXPECT_EQ(view().route(), PopoverRoute::analytics);
}

TEST_F(PopoverShell, EachRouteStartsOrStopsTheEnergyMonitor) {
    view();
    model().setFastPowerSampling(true);
    // Building the view and turning fast sampling on may already have called the monitor; from
    // here the counts come from the steps below alone.
    energy->resetCounts();
    view().go(PopoverRoute::energy);
    EXPECT_EQ(starts(), 1);
    view().go(PopoverRoute::home);  // fast sampling and the top-apps card: keeps running
    // These are calls, not running monitors: going home calls start again on a monitor that is
    // already running.
    EXPECT_EQ(starts(), 2);
    EXPECT_EQ(stops(), 0);
    for (const PopoverRoute route : {PopoverRoute::limit, PopoverRoute::actions, PopoverRoute::analytics}) {
        view().go(route);
    }
    EXPECT_EQ(stops(), 3);
    changeSettings([](AppSettings& s) { s.showTopApps = false; });
    view().go(PopoverRoute::home);
    // Fast sampling is still on, but with the card hidden going home stops the monitor, the fourth
    // stop after the three sub-panes.
    EXPECT_EQ(stops(), 4);
    changeSettings([](AppSettings& s) { s.showTopApps = true; });
    model().setFastPowerSampling(false);
    view().go(PopoverRoute::energy);
    view().go(PopoverRoute::home);
    EXPECT_EQ(starts(), 3);
    // Now the card is back and fast sampling is off, and home stops again. The monitor runs on
    // home only when both are on.
    EXPECT_EQ(stops(), 5);
    // The same route again is no change; the dashboard never primes.
    view().go(PopoverRoute::home);
    EXPECT_EQ(stops(), 5);
    EXPECT_EQ(energy->primes, 0);
}

TEST_F(PopoverShell, ClosingOnASubPaneBringsTheNextOpeningHome) {
    view();
    model().setFastPowerSampling(false);
    view().go(PopoverRoute::actions);
    energy->resetCounts();
    view().popoverDidClose();
    EXPECT_EQ(view().route(), PopoverRoute::home);
    EXPECT_EQ(stops(), 1);  // the home rule applies to the change
    // Already home, so a second close is no route change and must not stop the monitor again.
    view().popoverDidClose();
    EXPECT_EQ(stops(), 1);
}

TEST_F(PopoverShell, SizeFollowsTheContentUpToTheScreen) {
    // The first number is the content's height. 900 is cut to 740 both with 800 given and with no
    // screen at all, while 300 and 500 fit and stay as they are.
    EXPECT_EQ(PopoverView::popoverHeight(900, 800), 740);
    EXPECT_EQ(PopoverView::popoverHeight(300, 800), 300);
    EXPECT_EQ(PopoverView::popoverHeight(900, std::nullopt), 740);
    EXPECT_EQ(PopoverView::popoverHeight(500, std::nullopt), 500);
    EXPECT_EQ(view().preferredSize().width(), 320);
}

TEST_F(PopoverShell, MeasuresItsColumnWithInsets) {
    view().show();
    // The height holds an initial constant until the first measurement arrives through the event
    // loop, so the test waits for it to change before comparing.
    ASSERT_TRUE(
        processEventsUntil([&] { return view().contentHeight() != PopoverView::initialContentHeight; }));
    const double withList = view().contentHeight();
    // The 24 is the column's insets together, added to the height of the home content.
    EXPECT_EQ(withList, home().height() + 24);
    // Hiding the cards makes the column, and so the popover, shorter.
    changeSettings([](AppSettings& s) {
        s.showPowerFlow = false;
        s.showTopApps = false;
    });
    ASSERT_TRUE(processEventsUntil([&] { return view().contentHeight() < withList; }));
    EXPECT_EQ(view().contentHeight(), home().height() + 24);
}

TEST_F(PopoverShell, HealthIsReadEachTimeTheViewComesOnScreen) {
    *health = MacOSHealthInfo{84, std::nullopt, std::nullopt};
    // The reader looks through the shared pointer at each read, so a value changed between two
    // openings is seen by the next one.
    view().show();
    ASSERT_TRUE(processEventsUntil([&] { return view().macOSHealth().has_value(); }));
    EXPECT_EQ(home().stats().value(0), QStringLiteral("84%"));
    view().hide();
    // The arrow reaches the optional, so this empties the answer and leaves the shared object the
    // reader holds in place.
    health->reset();
    view().show();
    ASSERT_TRUE(processEventsUntil([&] { return !view().macOSHealth().has_value(); }));
}

class PopoverToast : public PopoverFixture {
protected:
    void say(std::optional<std::string> text) {
        model().statusMessage.set(std::move(text));
        update();
    }
    // Only the fixture's clock moves; no real time passes. The update then lets whatever has come
    // due take effect.
    void wait(double seconds) {
        clock->advance(seconds);
        update();
    }
    std::optional<std::string> status() { return model().statusMessage.get(); }
};

class AnimatedPopover : public PopoverFixture {};

TEST_F(AnimatedPopover, SlidingToEverySubPaneAndBackPaintsCleanly) {
    // The columns fade while they slide; what they hold must not fade by effects of
    // its own (a disabled menu pill, the drift range), which Qt cannot nest. Any
    // painting warning fails the test.
    model();
    // The fixture's own view switches at once, so this test builds a local, animated one that
    // hides it by name.
    PopoverView view(
        model(), notifications, [] {}, [] {},
        PopoverView::Options{.readHealth = [shared = health] { return *shared; }, .animated = true});
    view.resize(320, 560);
    view.show();
    // A session runs: the actions' menu pills are disabled, so drawn faint.
    setEngineMode(EngineMode::topUp(clock->now()), clock->now() + 3600);
    for (const PopoverRoute route : {PopoverRoute::limit, PopoverRoute::actions, PopoverRoute::analytics}) {
        for (const PopoverRoute to : {route, PopoverRoute::home}) {
            view.go(to);
            // Without this check an instant switch would pass the test with no frame of the slide
            // painted.
            EXPECT_TRUE(view.isSwitching());
            ASSERT_TRUE(processEventsUntil([&] {
                // Painting on each turn of the wait draws the frames between start and end, where
                // nested effects would raise their warning.
                view.repaint();
                return !view.isSwitching();
            }));
            EXPECT_EQ(view.route(), to);
        }
    }
}

TEST(ToastBubbleTest, IsOpaqueSoNothingBehindShowsThrough) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        ToastBubble toast;
        toast.setPalette(paletteFor(appearance));
        toast.setText(QStringLiteral("macOS is now managing charging normally"));
        toast.resize(toast.sizeHint());
        // A row of pure red behind: none of it may reach the inside of the bubble.
        QImage image(toast.size(), QImage::Format_ARGB32);
        image.fill(Qt::red);
        // Leaving out DrawWindowBackground keeps the widget's plain background from covering the
        // red, so only the bubble's own painting can hide it.
        toast.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const int middle = toast.height() / 2;
        for (const int x : {toast.height() / 2, 8, toast.width() - 8}) {
            const QColor seen = image.pixelColor(x, middle);
            // Red lies behind with no green in it, so a leak lifts red alone: at 2 % see-through
            // the two differ by about 5 more, over the limit of 2.
            EXPECT_LE(std::abs(seen.red() - seen.green()), 2)
                << (appearance == Appearance::light ? "light" : "dark") << " at x " << x;
        }
    }
}

TEST_F(PopoverToast, ClearsTheTextAfterTwoPointTwoSeconds) {
    view().show();
    say("Limit set to 80%");
    EXPECT_EQ(view().toast(), QStringLiteral("Limit set to 80%"));
    wait(2.1);
    EXPECT_EQ(status(), "Limit set to 80%");
    // 2.1 and 0.1 make 2.2 s, and the text must go as soon as that time is reached.
    wait(0.1);
    EXPECT_EQ(status(), std::nullopt);
    EXPECT_EQ(view().toast(), std::nullopt);
}

TEST_F(PopoverToast, ANewTextGetsItsOwnFullTime) {
    view().show();
    say("First");
    wait(1.5);
    say("Second");
    // The clock is at 3.0 s, past the first text's end at 2.2, but the second is only 1.5 s old. A
    // timer left over from the first would have cleared it. The 0.7 s below brings the second to
    // its own 2.2.
    wait(1.5);  // the first text's time is over; the second stays
    EXPECT_EQ(status(), "Second");
    wait(0.7);
    EXPECT_EQ(status(), std::nullopt);
}

TEST_F(PopoverToast, TheSameTextAgainDoesNotRestartItsTime) {
    view().show();
    say("Same");
    wait(1.5);
    say("Same");
    // 1.5 and 0.7 make 2.2 s from the first setting; a restart at 1.5 would have kept the text
    // until 3.7.
    wait(0.7);
    EXPECT_EQ(status(), std::nullopt);
}

TEST_F(PopoverToast, ClosingClearsTheShownTextAtOnceAndWaitsWhileClosed) {
    view().show();
    say("Shown");
    view().hide();
    update();
    EXPECT_EQ(status(), std::nullopt);
    // Set while closed: it waits for the next opening, then gets its 2.2 s.
    say("Later");
    // Far more than 2.2 s, to show that the time doesn't run while the view is hidden.
    wait(5);
    EXPECT_EQ(status(), "Later");
    view().show();
    update();
    wait(2.2);
    EXPECT_EQ(status(), std::nullopt);
}

// Holds a dashboard inside its real window. Tests reach the view through window().view(), since
// the fixture's view() would build a second one outside it.
class PopoverWindowTest : public PopoverFixture {
protected:
    PopoverWindow& window() {
        if (!window_) {
            model();
            window_ = std::make_unique<PopoverWindow>(
                model(), notifications, [] {}, [] {},
                PopoverView::Options{.readHealth = [] { return std::nullopt; }, .animated = false});
        }
        return *window_;
    }
    // Sent straight to the window, so the result doesn't depend on which widget has the focus or
    // whether the window is active.
    void escape() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&window(), &press);
    }
    void TearDown() override { window_.reset(); }
    std::unique_ptr<PopoverWindow> window_;
};

TEST_F(PopoverWindowTest, EscapeGoesHomeFromASubPaneAndClosesFromHome) {
    int closed = 0;
    QObject::connect(&window(), &PopoverWindow::closed, [&closed] { ++closed; });
    window().showAnchored(QRect(900, 0, 24, 24));
    EXPECT_TRUE(window().isShown());
    window().view().go(PopoverRoute::limit);
    escape();
    EXPECT_EQ(window().view().route(), PopoverRoute::home);
    EXPECT_TRUE(window().isShown());
    // The first Escape was used up by going home; this one closes, and the signal must have come
    // once over both.
    escape();
    EXPECT_FALSE(window().isShown());
    EXPECT_EQ(closed, 1);
}

TEST_F(PopoverWindowTest, AHairlineEdgeSetsTheWindowApartFromALightWindowBehind) {
    window().setPalette(paletteFor(Appearance::light));
    // The hairline takes one pixel on each side, so a view 320 wide gives a window 322 wide.
    EXPECT_EQ(window().size(), window().view().preferredSize() + QSize(2, 2));
    const QImage shown = window().grab().toImage();
    const QColor behind = paletteFor(Appearance::light).color(QPalette::Window);
    // The middle of the left edge and of the bottom edge, on the outermost pixels, where the line
    // must show. A ratio of 1 would mean the same colour as the window behind.
    for (const QPoint at : {QPoint(0, shown.height() / 2), QPoint(shown.width() / 2, shown.height() - 1)}) {
        EXPECT_GE(contrastRatio(shown.pixelColor(at), behind), 1.3) << at.x() << "," << at.y();
    }
}

TEST(PopoverPlacement, UnderTheIconOrAtTheTopRightCorner) {
    const QRect screen(0, 0, 1440, 900);
    // The icon's centre is 1000 + 12 = 1012, less half the width, 160, gives 852; its height of 24
    // and a gap of 4 give 28. The icon at 1420 would give 1270 and run off the screen, so x is
    // held at 1440 - 320 = 1120.
    EXPECT_EQ(PopoverWindow::placement(QSize(320, 500), QRect(1000, 0, 24, 24), screen), QPoint(852, 28));
    // Kept on the screen near its right edge.
    EXPECT_EQ(PopoverWindow::placement(QSize(320, 500), QRect(1420, 0, 20, 24), screen), QPoint(1120, 28));
    // With no icon to hang from, the window takes the corner itself, without the gap of 4.
    EXPECT_EQ(PopoverWindow::placement(QSize(320, 500), std::nullopt, screen), QPoint(1120, 0));
}

TEST(PopoverRoutes, RawValuesAreExact) {
    EXPECT_EQ(popoverRoute("limit"), PopoverRoute::limit);
    // The match respects case and, below, doesn't trim spaces; a miss gives an empty result, not a
    // default route.
    EXPECT_EQ(popoverRoute("Limit"), std::nullopt);
    EXPECT_EQ(popoverRoute("limit "), std::nullopt);
}

}  // namespace
}  // namespace halvex::test
