#include "Support/DesktopUnderTest.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

namespace halvex::test {
namespace {

/// Long enough that only a tray that hangs, never a loaded machine, runs it out.
constexpr auto trayLimit = std::chrono::seconds(60);
/// How long a tray that ended waits for its server to be seen ending too.
constexpr double serverEndingLimit = 2;

/// Whether some client holds the system tray's selection of screen 0 on `display`.
bool trayOwned(const std::string& display) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    bool owned = false;
    if (!xcb_connection_has_error(connection)) {
        const char name[] = "_NET_SYSTEM_TRAY_S0";
        auto* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        if (atom) {
            auto* owner = xcb_get_selection_owner_reply(
                connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
            owned = owner && owner->owner != XCB_NONE;
            std::free(owner);
            std::free(atom);
        }
    }
    xcb_disconnect(connection);
    return owned;
}

}  // namespace

DesktopUnderTest*& DesktopUnderTest::current() {
    static DesktopUnderTest* desktop = nullptr;
    return desktop;
}

DesktopUnderTest::DesktopUnderTest() {
    try {
        SpawnedProcess::findProgram("Xvfb");
        SpawnedProcess::findProgram("trayer");
    } catch (const std::runtime_error&) {
        missing_ = "no Xvfb or no trayer to run here (scripts/deps.sh installs them)";
        return;
    }
    display_.emplace();
    if (!display_->name().empty()) trayFailure_ = startTray();
}

std::string DesktopUnderTest::failure() const {
    if (!missing_.empty()) return {};
    // The server first: a tray whose server ended fails for that reason.
    if (std::string server = display_->failure(); !server.empty()) return server;
    if (!trayFailure_.empty()) return trayFailure_;
    if (const auto ending = tray_->ending()) {
        // A tray whose server is killed ends as the server closes its connections, which
        // is a moment before the server itself counts as ended: a server on its way out is
        // the reason, not the tray.
        if (!serverAwaited_ && display_->waitUntilEnded(serverEndingLimit))
            if (std::string server = display_->failure(); !server.empty()) return server;
        serverAwaited_ = true;  // a server still running then is not the reason
        return trayErrors_->saying("trayer " + *ending);
    }
    return {};
}

const std::string& DesktopUnderTest::display() const {
    static const std::string none;
    return display_ ? display_->name() : none;
}

void DesktopUnderTest::useForQt() const {
    ::setenv("DISPLAY", display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The tray icon is the one the X tray embeds, as on the run script's display.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

std::string DesktopUnderTest::startTray() {
    trayErrors_.emplace();
    // The tray the run script gives its virtual display.
    SpawnedProcess::Options options;
    options.environment = {"DISPLAY=" + display_->name()};
    options.errors = trayErrors_->fd();
    tray_.emplace("trayer",
                  std::vector<std::string>{"trayer", "--edge", "top", "--align", "right", "--widthtype",
                                           "request", "--height", "24", "--SetDockType", "true", "--expand",
                                           "true", "--transparent", "false", "--tint", "0x303030"},
                  options);
    const auto deadline = std::chrono::steady_clock::now() + trayLimit;
    while (!trayOwned(display_->name())) {
        if (tray_->ending() || !display_->failure().empty()) return {};  // failure() tells why
        if (std::chrono::steady_clock::now() > deadline)
            return trayErrors_->saying("trayer did not take the tray of the display within " +
                                       std::to_string(trayLimit.count()) + " s");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

}  // namespace halvex::test
