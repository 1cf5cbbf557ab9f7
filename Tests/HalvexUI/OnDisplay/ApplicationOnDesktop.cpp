#include "ApplicationOnDesktop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <set>

#include "EventLoopWait.h"
#include "HalvexUI/Popover/PopoverView.h"
#include "HalvexUI/Popover/PopoverWindow.h"
#include "HalvexUI/StatusItem/StatusItemController.h"
#include "Support/DesktopUnderTest.h"
#include "Support/DisplayRequired.h"

namespace halvex::test {
namespace {

/// Counts the repeats of one key that reach the application, whatever widget they go to
/// and whether or not anything takes them; installed last, it sees them first.
class RepeatCount final : public QObject {
public:
    explicit RepeatCount(unsigned keysym) : keysym_(keysym) { qApp->installEventFilter(this); }
    int count() const { return int(times_.size()); }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The X platform gives the keysym as the native key; one repeat goes to several
            // widgets (and first as a shortcut override), always with its own time.
            if (key->isAutoRepeat() && key->nativeVirtualKey() == keysym_) times_.insert(key->timestamp());
        }
        return false;
    }

private:
    unsigned keysym_;
    std::set<quint64> times_;
};

}  // namespace

ApplicationOnDesktop::ApplicationOnDesktop() = default;

ApplicationOnDesktop::~ApplicationOnDesktop() {
    controller.reset();
    processPostedEvents();
}

void ApplicationOnDesktop::SetUp() {
    const DesktopUnderTest* desktop = DesktopUnderTest::current();
    ASSERT_NE(desktop, nullptr) << "no desktop was started";
    HALVEX_REQUIRE_DISPLAY(*desktop);
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    input = std::make_unique<XInput>(desktop->display());
    ASSERT_TRUE(input->ready()) << "the X server has no test extension";
    changeSettings([](AppSettings& settings) { settings.hasCompletedOnboarding = true; });
    model().start();
    settle();
    controller = std::make_unique<StatusItemController>(
        model(), notifications, [] {}, true);
    ASSERT_TRUE(controller->hasButton());
    // Out of the way until a test moves it: a tooltip under a resting pointer is a window too.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        input->moveTo(screen->geometry().bottomLeft());
    // The icon has its place in the tray once the tray has embedded it.
    ASSERT_TRUE(waitFor([&] {
        const QRect icon = controller->trayIcon()->geometry();
        return icon.isValid() && !icon.isEmpty();
    })) << "the tray never embedded the icon";
    // The tray may still move the icon into its final place: wait until it stays put.
    QRect placed;
    ASSERT_TRUE(waitFor([&] {
        const QRect icon = controller->trayIcon()->geometry();
        const bool still = icon == placed;
        placed = icon;
        if (!still) rest(300);
        return still;
    })) << "the tray never settled the icon";
}

bool ApplicationOnDesktop::waitFor(const std::function<bool()>& done, int milliseconds) {
    return processEventsUntil(
        [&] {
            settle();
            return done();
        },
        milliseconds);
}

void ApplicationOnDesktop::rest(int milliseconds) {
    waitFor([] { return false; }, milliseconds);
}

void ApplicationOnDesktop::clickOn(const QWidget& widget, int button) {
    input->clickAt(widget.mapToGlobal(widget.rect().center()), button);
}

void ApplicationOnDesktop::press(unsigned key) {
    input->key(key);
    // Apart from the next: Qt's X platform takes a release and a press of one key in the
    // same millisecond for the key held down, and a time box steps on by itself while a key
    // is held.
    rest(200);
}

bool ApplicationOnDesktop::hold(unsigned key, int repeats, const std::function<void()>& held) {
    RepeatCount seen(key);
    input->hold(key);
    const bool repeated = waitFor([&] { return seen.count() >= repeats; });
    if (held) held();
    input->release(key);
    rest(200);
    return repeated;
}

void ApplicationOnDesktop::closeWindow(QWidget& window) {
    window.close();
    ASSERT_TRUE(waitFor([&] { return !window.isVisible(); }));
}

PopoverWindow& ApplicationOnDesktop::openPopover(PopoverRoute route) {
    controller->show(route);
    PopoverWindow& popover = *controller->popover();
    EXPECT_TRUE(waitFor([&] { return popover.isActiveWindow() && popover.view().route() == route; }))
        << "the popover did not open on " << rawValue(route);
    EXPECT_TRUE(waitFor([&] { return !popover.view().isSwitching(); }));
    return popover;
}

}  // namespace halvex::test
