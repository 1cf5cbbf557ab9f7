// The application launched on a desktop whose animation setting never answers: gsettings
// waits on its settings store (a FIFO at the store's file, a hung home folder).
#if defined(HALVEX_APP_PROGRAM)

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "EventLoopWait.h"
#include "Halvex/App/SingleInstanceMessage.h"
#include "Halvex/Settings/AppSettings.h"
#include "Platform/Subprocess.h"
#include "Support/DesktopUnderTest.h"
#include "Support/DisplayRequired.h"
#include "Support/ScopedEnvironment.h"
#include "Support/SimulatedLaptop.h"
#include "Support/TempDirectory.h"
#include "UserFolders.h"

namespace halvex::test {
namespace {

namespace fs = std::filesystem;

/// A 32-bit property of `window`, if it has one.
std::optional<std::uint32_t> cardinal(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name) {
    std::optional<std::uint32_t> value;
    auto* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
        value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

/// Whether `window` shows more than one colour.
bool drawn(xcb_connection_t* connection, xcb_window_t window) {
    auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (!geometry) return false;
    const auto width = geometry->width;
    const auto height = geometry->height;
    std::free(geometry);
    auto* image = xcb_get_image_reply(
        connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, width, height, ~0u),
        nullptr);
    if (!image) return false;
    const std::uint8_t* pixels = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    bool varied = false;
    // Four bytes a pixel at the display's depth; the fourth is padding.
    for (int at = 4; at + 3 < length && !varied; at += 4)
        varied = pixels[at] != pixels[0] || pixels[at + 1] != pixels[1] || pixels[at + 2] != pixels[2];
    std::free(image);
    return varied;
}

/// Whether a window of the process `pid` sits in the tray of `display` (embedded, so no
/// longer a child of the root) with its icon drawn.
bool trayIconDrawn(const std::string& display, pid_t pid) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    bool found = false;
    if (!xcb_connection_has_error(connection)) {
        const char name[] = "_NET_WM_PID";
        auto* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const std::function<void(xcb_window_t)> visit = [&](xcb_window_t window) {
            auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
            if (!tree) return;
            auto* attributes = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, window), nullptr);
            const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (atom && shown && window != root && tree->parent != root &&
                cardinal(connection, window, atom->atom) == static_cast<std::uint32_t>(pid) &&
                drawn(connection, window))
                found = true;
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) visit(children[i]);
            std::free(tree);
        };
        visit(root);
        std::free(atom);
    }
    xcb_disconnect(connection);
    return found;
}

/// The process id in the file at `path` once it has been written whole.
std::optional<pid_t> recordedPid(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    if (!std::getline(file, line) || !file.good()) return std::nullopt;
    return static_cast<pid_t>(std::stol(line));
}

/// Whether `pid` is gone (or a zombie left for its new parent to reap).
bool gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto end = line.rfind(')');
    return end != std::string::npos && line.compare(end + 2, 1, "Z") == 0;
}

class DesktopAnimationsEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        HALVEX_REQUIRE_DISPLAY(desktop);
        laptop.machine().plug();
    }

    /// A `gsettings` first on PATH that records its id and, unless `answer` is given,
    /// never answers: it waits for a child of its own, which records its id too.
    void writeStandIn(const std::optional<std::string>& answer) {
        fs::remove_all(bin);
        fs::create_directories(bin);
        const std::string tool = bin + "/gsettings";
        std::ofstream script(tool);
        script << "#!/bin/sh\n"
               << "echo $$ > '" << standInPid << ".new'; mv '" << standInPid << ".new' '" << standInPid
               << "'\n";
        if (answer) {
            script << "echo " << *answer << "\n";
        } else {
            script << "sleep 1000 &\n"
                   << "echo $! > '" << childPid << ".new'; mv '" << childPid << ".new' '" << childPid << "'\n"
                   << "wait\n";
        }
        script.close();
        fs::permissions(tool, fs::perms::owner_all);
    }

    /// Starts the application on the desktop; its pid, once its tray icon is drawn.
    pid_t launchUntilTheIconIsDrawn() {
        AppSettings settings = AppSettings::load().value_or(AppSettings{});
        settings.hasCompletedOnboarding = true;
        EXPECT_TRUE(settings.save());
        pid_t pid = 0;
        EXPECT_EQ(Subprocess::start(HALVEX_APP_PROGRAM, {}, pid), 0);
        running = pid;
        EXPECT_TRUE(processEventsUntil([&] { return trayIconDrawn(desktop.display(), pid); }, 60000))
            << "the tray icon was never drawn";
        return pid;
    }

    /// Sends SIGTERM and expects the application's own work to end (its listening socket goes
    /// as its main() returns) and the application to exit 0. How soon is the quit benchmark's
    /// to measure.
    void expectEndAfterSigterm(pid_t pid) {
        EXPECT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_TRUE(processEventsUntil([] { return !fs::exists(singleInstanceSocketPath()); }, 60000))
            << "SIGTERM did not end the application";
        EXPECT_EQ(exitStatus(pid), 0);
    }

    /// Waits generously (the machine may be busy) for the application's end; its exit
    /// status, -1 when it did not exit by itself.
    int exitStatus(pid_t pid) {
        int status = -1;
        if (!processEventsUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 180000)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        running = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    /// The stand-in's id once it runs.
    std::optional<pid_t> standIn() {
        std::optional<pid_t> pid;
        processEventsUntil([&] { return (pid = recordedPid(standInPid)).has_value(); }, 30000);
        return pid;
    }

    DesktopUnderTest desktop;
    SimulatedLaptop laptop{"firmware"};
    UserFolders user;
    TempDirectory standIns;
    const std::string bin = standIns.file("bin");
    const std::string standInPid = user.home.file("gsettings.pid");
    const std::string childPid = user.home.file("gsettings-child.pid");
    const std::string path = bin + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    ScopedEnvironment searched{"PATH", path.c_str()};
    ScopedEnvironment onDisplay{"DISPLAY", desktop.missing().empty() ? desktop.display().c_str() : ""};
    ScopedEnvironment xcb{"QT_QPA_PLATFORM", "xcb"};
    // The tray icon goes to the X tray, as on the run script's display.
    ScopedEnvironment noBus{"DBUS_SESSION_BUS_ADDRESS", nullptr};
    // Qt's X platform asks the session bus about the tray even without one; the bus library
    // keeps a buffer of that for the life of the process, which the leak check at the
    // application's exit must not count.
    const std::string suppressions = [this] {
        const std::string file = standIns.file("leaks.supp");
        std::ofstream(file) << "leak:libdbus-1.so\n";
        const char* given = std::getenv("LSAN_OPTIONS");
        return (given && *given ? std::string(given) + ":" : std::string()) + "suppressions=" + file;
    }();
    ScopedEnvironment leakCheck{"LSAN_OPTIONS", suppressions.c_str()};
    /// An application still running when a check fails; killed then.
    pid_t running = 0;
    const std::unique_ptr<pid_t, void (*)(pid_t*)> reaper{&running, [](pid_t* pid) {
                                                              if (*pid > 0 && ::kill(*pid, SIGKILL) == 0)
                                                                  ::waitpid(*pid, nullptr, 0);
                                                          }};
};

TEST_F(DesktopAnimationsEndToEndTest, AGsettingsThatNeverAnswersHoldsNeitherTheTrayIconNorTheEnd) {
    writeStandIn(std::nullopt);
    fs::remove(standInPid);
    const pid_t pid = launchUntilTheIconIsDrawn();
    const auto tool = standIn();
    ASSERT_TRUE(tool) << "the application never asked gsettings";
    ASSERT_FALSE(gone(*tool)) << "gsettings ended before the application did: its time limit is too short "
                                 "for this test";
    expectEndAfterSigterm(pid);
    // Nothing it started is left: neither gsettings nor what that started in turn.
    const auto child = recordedPid(childPid);
    ASSERT_TRUE(child);
    EXPECT_TRUE(processEventsUntil([&] { return gone(*tool) && gone(*child); }, 10000))
        << "gsettings or its child outlived the application";
}

TEST_F(DesktopAnimationsEndToEndTest, AGsettingsThatNeverAnswersEndsWithAnApplicationKilledOutright) {
    writeStandIn(std::nullopt);
    const pid_t pid = launchUntilTheIconIsDrawn();
    const auto tool = standIn();
    ASSERT_TRUE(tool) << "the application never asked gsettings";
    ASSERT_TRUE(processEventsUntil([&] { return recordedPid(childPid).has_value(); }, 30000));
    const pid_t child = *recordedPid(childPid);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    exitStatus(pid);
    // The program it waited for dies with it; what that program started in turn is beyond
    // the reach of a process killed outright.
    EXPECT_TRUE(processEventsUntil([&] { return gone(*tool); }, 10000))
        << "gsettings outlived the application";
    ::kill(child, SIGKILL);
}

}  // namespace
}  // namespace halvex::test

#endif
