#include "Support/DesktopUnderTest.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace halvex::test {
namespace {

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
    // A server that dies on a loaded machine (its keymap compiler failing) is started again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        tray_.reset();
        display_.reset();
        missing_ = start();
        if (missing_.empty()) return;
    }
}

void DesktopUnderTest::useForQt() const {
    ::setenv("DISPLAY", display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The tray icon is the one the X tray embeds, as on the run script's display.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

std::string DesktopUnderTest::start() {
    display_.emplace();
    if (display_->name().empty()) return "Xvfb did not start";
    // The tray the run script gives its virtual display.
    SpawnedProcess::Options options;
    options.environment = {"DISPLAY=" + display_->name()};
    tray_.emplace("trayer",
                  std::vector<std::string>{"trayer", "--edge", "top", "--align", "right", "--widthtype",
                                           "request", "--height", "24", "--SetDockType", "true", "--expand",
                                           "true", "--transparent", "false", "--tint", "0x303030"},
                  options);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!trayOwned(display_->name())) {
        if (std::chrono::steady_clock::now() > deadline || tray_->waitUntilExited(0))
            return "trayer never took the tray of the display";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

}  // namespace halvex::test
