#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// The window in front on an X11 display, as its window manager announces it:
/// the root window's _NET_ACTIVE_WINDOW, and that window's _NET_WM_PID.
class X11ActiveWindow {
public:
    /// Follows the active window on a thread of its own while it lives.
    class Watch {
    public:
        virtual ~Watch() = default;
    };

    /// A connection to `display` (an X11 display name such as ":0"); nothing
    /// when it is empty or the display cannot be reached.
    static std::unique_ptr<X11ActiveWindow> connect(const std::string& display);
    /// The display to use in this session: $DISPLAY, unless the session is a
    /// Wayland one (where X11 sees only its own clients' windows), else "".
    static std::string sessionDisplay();

    ~X11ActiveWindow();
    X11ActiveWindow(const X11ActiveWindow&) = delete;
    X11ActiveWindow& operator=(const X11ActiveWindow&) = delete;

    /// The pid that owns the active window, when a window is active and names its process.
    std::optional<Pid> activePid() const;

    /// Calls `onChange` on the watch's own thread with the owner of the active
    /// window each time the active window changes to one that names its process.
    /// Nothing when the display cannot be reached for watching.
    std::unique_ptr<Watch> watch(std::function<void(Pid)> onChange) const;

private:
    struct Connection;
    class Watcher;
    explicit X11ActiveWindow(std::unique_ptr<Connection> connection, std::string display);

    std::unique_ptr<Connection> connection_;
    std::string display_;
};

}  // namespace halvex
