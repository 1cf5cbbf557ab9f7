#include "ApplicationOnDesktop.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QCursor>
#include <QScreen>
#include <QSystemTrayIcon>
#include <algorithm>

#include "EventLoopWait.h"
#include "HalvexUI/Popover/PopoverView.h"
#include "HalvexUI/Popover/PopoverWindow.h"
#include "HalvexUI/StatusItem/StatusItemController.h"
#include "Support/DesktopUnderTest.h"
#include "Support/DisplayRequired.h"

namespace halvex::test {
namespace {

/// Counts the server's repeats of one key, as they come off the X connection: installed
/// last, it sees them before the application, which drops those it has no use for.
class RepeatCount final : public QAbstractNativeEventFilter {
public:
    explicit RepeatCount(unsigned char keycode) : keycode_(keycode) { qApp->installNativeEventFilter(this); }
    ~RepeatCount() override { qApp->removeNativeEventFilter(this); }
    int count() const { return std::max(presses_ - 1, 0); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != QByteArrayLiteral("xcb_generic_event_t")) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The key was pressed once: each further press is the server's.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS &&
            reinterpret_cast<const xcb_key_press_event_t*>(event)->detail == keycode_)
            ++presses_;
        return false;
    }

private:
    unsigned char keycode_;
    int presses_ = 0;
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
    // Apart from the next: a time box steps on by itself while a key is held.
    rest(200);
}

bool ApplicationOnDesktop::hold(unsigned key, int repeats, const std::function<void()>& held) {
    RepeatCount seen(input->keycode(key));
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
