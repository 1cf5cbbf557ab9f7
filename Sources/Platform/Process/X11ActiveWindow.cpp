/*
 * Asks an X server over xcb which window is active and which process owns it. A query is two
 * property reads in a row: the root window names the active window, and that window names its pid.
 * The queries made directly share one connection behind a mutex, while a watch opens another
 * connection to the same display. The watch's thread sleeps until a root property changes, repeats
 * the same query and reports a changed pid; an eventfd wakes it to end.
 */
#include "Platform/Process/X11ActiveWindow.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "Platform/Dispatch/ThreadName.h"
#include "Platform/EnvironmentVariable.h"
#include "Platform/UniqueFd.h"

namespace halvex {
namespace {

struct ConnectionDeleter {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using ConnectionPtr = std::unique_ptr<xcb_connection_t, ConnectionDeleter>;

xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
    // The 1 asks for the atom only if it already exists. A name unknown to the server gives
    // XCB_ATOM_NONE, for which cardinal() answers nothing without a request.
    const auto cookie = xcb_intern_atom(connection, 1, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

/// One 32-bit value of a window property of the given type.
std::optional<std::uint32_t> cardinal(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                      xcb_atom_t type) {
    if (property == XCB_ATOM_NONE) return std::nullopt;
    // Offset and length count 32-bit units, so 0 and 1 fetch at most the first four bytes; the
    // leading 0 leaves the property in place.
    const auto cookie = xcb_get_property(connection, 0, window, property, type, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::optional<std::uint32_t> value;
    // A window without the property still gets a reply, with format 0 and no type, so a reply
    // alone does not prove there is a value.
    if (reply != nullptr && reply->format == 32 && reply->type == type &&
        xcb_get_property_value_length(reply) >= 4) {
        std::memcpy(&value.emplace(), xcb_get_property_value(reply), 4);
    }
    std::free(reply);
    return value;
}

}  // namespace

struct X11ActiveWindow::Connection {
    ConnectionPtr handle;
    xcb_window_t root = 0;
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t windowPid = XCB_ATOM_NONE;
    // Keeps the two reads of one query together when several threads ask.
    mutable std::mutex mutex;

    static std::unique_ptr<Connection> open(const std::string& display) {
        if (display.empty()) return nullptr;
        int screenNumber = 0;
        // xcb_connect returns an object even when it fails, so the error state has to be asked
        // for, and the owning pointer disconnects it on the early returns.
        ConnectionPtr handle(xcb_connect(display.c_str(), &screenNumber));
        if (!handle || xcb_connection_has_error(handle.get()) != 0) return nullptr;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(handle.get()));
        // The display name picks the screen: ":0.1" gives 1, so one step reaches the second root.
        // Running out of screens leaves rem at 0.
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
        if (screens.rem == 0) return nullptr;
        auto connection = std::make_unique<Connection>();
        connection->root = screens.data->root;
        connection->activeWindow = intern(handle.get(), "_NET_ACTIVE_WINDOW");
        connection->windowPid = intern(handle.get(), "_NET_WM_PID");
        // Moved last, because the intern() calls above still use the local handle.
        connection->handle = std::move(handle);
        return connection;
    }

    std::optional<Pid> activePid() const {
        std::lock_guard lock(mutex);
        xcb_connection_t* c = handle.get();
        if (xcb_connection_has_error(c) != 0) return std::nullopt;
        const auto window = cardinal(c, root, activeWindow, XCB_ATOM_WINDOW);
        if (!window || *window == 0) return std::nullopt;
        const auto pid = cardinal(c, *window, windowPid, XCB_ATOM_CARDINAL);
        // A pid that does not fit the product's pids is no pid at all.
        if (!pid || *pid <= 1 || *pid > 0x7fffffffu) return std::nullopt;
        return Pid(*pid);
    }
};

/// A connection of its own that listens to the root window's property changes.
class X11ActiveWindow::Watcher final : public X11ActiveWindow::Watch {
public:
    Watcher(std::unique_ptr<Connection> connection, UniqueFd wake, std::function<void(Pid)> onChange)
        : connection_(std::move(connection)), wake_(std::move(wake)), onChange_(std::move(onChange)) {
        // Property events are selected before the first read, so a change in between arrives as an
        // event and is not lost. The thread starts last, since run() uses last_ without a lock.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_->handle.get(), connection_->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_->handle.get());
        last_ = connection_->activePid();
        thread_ = std::thread([this] { run(); });
    }

    // The write makes wake_ readable and ends the poll; join() then waits for a running onChange
    // before the members go. A watch must therefore not be destroyed from inside its own callback.
    ~Watcher() override {
        const std::uint64_t one = 1;
        (void)!::write(wake_.get(), &one, sizeof one);
        thread_.join();
    }

private:
    void run() {
        ThreadName::setCurrent("com.halvex.x11-activation");
        xcb_connection_t* c = connection_->handle.get();
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        // A broken connection ends the thread, and no more calls follow.
        while (xcb_connection_has_error(c) == 0) {
            bool changed = false;
            // Empties xcb's queue before sleeping: events already read from the socket while
            // waiting for a reply would not wake poll().
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                // The top bit only marks events sent by another client, so it is masked off.
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                    reinterpret_cast<xcb_property_notify_event_t*>(event)->atom ==
                        connection_->activeWindow) {
                    changed = true;
                }
                std::free(event);
            }
            if (changed) {
                const auto pid = connection_->activePid();
                // With last_ at 500, another window of process 500 causes no call. A window
                // without a pid empties last_, so a return to 500 is reported again.
                if (pid && pid != last_) onChange_(*pid);
                last_ = pid;
                continue;  // the query may have read further events into the queue
            }
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
            if (fds[1].revents != 0) break;
        }
    }

    std::unique_ptr<Connection> connection_;
    UniqueFd wake_;
    std::function<void(Pid)> onChange_;
    std::optional<Pid> last_;
    std::thread thread_;
};

X11ActiveWindow::X11ActiveWindow(std::unique_ptr<Connection> connection, std::string display)
    : connection_(std::move(connection)), display_(std::move(display)) {}

X11ActiveWindow::~X11ActiveWindow() = default;

std::unique_ptr<X11ActiveWindow> X11ActiveWindow::connect(const std::string& display) {
    auto connection = Connection::open(display);
    if (!connection) return nullptr;
    // make_unique cannot reach the private constructor.
    return std::unique_ptr<X11ActiveWindow>(new X11ActiveWindow(std::move(connection), display));
}

// An empty result makes connect() return nothing.
std::string X11ActiveWindow::sessionDisplay() {
    if (environmentVariable("XDG_SESSION_TYPE") == "wayland" ||
        !environmentVariable("WAYLAND_DISPLAY").empty())
        return {};
    return environmentVariable("DISPLAY");
}

std::optional<Pid> X11ActiveWindow::activePid() const {
    return connection_->activePid();
}

std::unique_ptr<X11ActiveWindow::Watch> X11ActiveWindow::watch(std::function<void(Pid)> onChange) const {
    auto connection = Connection::open(display_);
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!connection || !wake.valid()) return nullptr;
    return std::make_unique<Watcher>(std::move(connection), std::move(wake), std::move(onChange));
}

}  // namespace halvex
