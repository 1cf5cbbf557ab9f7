#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "FocusWalk.h"
#include "Halvex/MenuBar/PopoverRoute.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Support/App/AppModelFixture.h"
#include "XInput.h"

namespace halvex {
class PopoverWindow;
class StatusItemController;
}  // namespace halvex

namespace halvex::test {

/// The application's tray side (the real status-item controller, its popover and its
/// windows) over a scripted model, on the desktop of the run, driven by the X server's
/// own keys and clicks. Skipped without a desktop.
class ApplicationOnDesktop : public AppModelFixture {
protected:
    ApplicationOnDesktop();
    ~ApplicationOnDesktop() override;
    void SetUp() override;

    /// Runs the model's queues and the event loop until `done` holds; whether it did within
    /// `milliseconds`, long enough that only a fault, never a loaded machine, runs it out.
    bool waitFor(const std::function<bool()>& done, int milliseconds = 30000);
    /// Runs them for `milliseconds` whatever happens: for what must not happen.
    void rest(int milliseconds);
    /// Clicks the middle of `widget` with `button` (1 left, 3 right).
    void clickOn(const QWidget& widget, int button = 1);
    /// Presses `key` as a user does, and lets the application answer.
    void press(unsigned key);
    /// Holds `key` down as a user does, until the server has sent the application `repeats`
    /// repeats of it, runs `held` while it is still down, then lets it go and lets the
    /// application answer. False when the repeats never came.
    bool hold(unsigned key, int repeats, const std::function<void()>& held = {});
    /// Closes `window` and waits until it is gone.
    void closeWindow(QWidget& window);
    /// Shows the popover on `route`, as a route request does, and waits until it has the
    /// keyboard and its columns stand still (they slide into place before keys go to them).
    PopoverWindow& openPopover(PopoverRoute route);

    NotificationCenter notifications{mainQueue};
    std::unique_ptr<StatusItemController> controller;
    std::unique_ptr<XInput> input;
    /// The Tab chain of the window with the keyboard, walked with the X server's Tab.
    FocusWalk walk{
        [this] { input->key(XInput::tab); },
        [this](const std::function<bool()>& done, int milliseconds) { return waitFor(done, milliseconds); },
        [this](int milliseconds) { rest(milliseconds); }};
};

}  // namespace halvex::test
