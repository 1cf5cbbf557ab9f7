#pragma once

#include <QPoint>
#include <string>

struct xcb_connection_t;

namespace halvex::test {

/// Input as the X server itself makes it from a keyboard and a mouse (the XTEST
/// extension): each press goes through the server's grabs and focus, and reaches the
/// application as a user's would.
class XInput {
public:
    /// Keysyms of the keys the tests press.
    static constexpr unsigned escape = 0xff1b, enter = 0xff0d, tab = 0xff09, arrowUp = 0xff52,
                              arrowDown = 0xff54, arrowLeft = 0xff51, arrowRight = 0xff53;
    /// Mouse buttons.
    static constexpr int left = 1, right = 3;

    explicit XInput(const std::string& display);
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    /// The server answered and has the extension.
    bool ready() const { return ready_; }

    /// Moves the pointer to `global` (screen pixels).
    void moveTo(QPoint global);
    /// Presses and releases `button` (1 left, 3 right) where the pointer is.
    void click(int button);
    /// Moves there first, then clicks.
    void clickAt(QPoint global, int button);
    /// Presses and releases the key of `keysym` (an X keysym), with Control held when `control`.
    void key(unsigned keysym, bool control = false);
    /// Presses the key of `keysym` twice, each press let go, all sent at once: as a switch
    /// device or a script may, the first release and the second press in one millisecond.
    void keyTwice(unsigned keysym);
    /// Presses the key of `keysym` and keeps it down: past the server's delay the server
    /// repeats it (its auto-repeat is turned on), as it does for a user who holds a key.
    void hold(unsigned keysym);
    /// Lets go of the key of `keysym`.
    void release(unsigned keysym);

    /// The keycode that gives `keysym` unshifted; 0 when the keymap has none.
    unsigned char keycode(unsigned keysym) const;

private:
    /// Sends what was queued and waits until the server has handled it.
    void sync();

    xcb_connection_t* connection_ = nullptr;
    unsigned root_ = 0;
    bool ready_ = false;
};

}  // namespace halvex::test
