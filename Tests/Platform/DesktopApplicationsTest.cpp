/*
 * Checks how processes are named as desktop applications and how the one in front is found. The
 * first tests write a fake process file system and desktop entries into temporary folders, and
 * DesktopApplications takes names, icons and policies from them. The later ones need a private X
 * display, where the test plays the window manager on its own connection: it sets the active
 * window on the root, and X11ActiveWindow reads that window's process or reports the change to a
 * watcher.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "Platform/Process/DesktopApplications.h"
#include "Platform/Process/X11ActiveWindow.h"
#include "Support/DisplayRequired.h"
#include "Support/PrivateDisplay.h"
#include "Support/RecordingProcessSignals.h"
#include "Support/SpawnedProcess.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

using namespace std::string_literals;

/// Processes of a fake process file system, written with only what naming an application reads.
class AppProcRoot {
public:
    // btime is the boot time in Unix seconds; start times in a process's stat count from it.
    AppProcRoot() { put("stat", "btime 1700000000\n"); }

    // Writes one process with its parent, owner, cgroup and executable. The owner is the user
    // running the test, and scope becomes the last part of the cgroup path.
    void add(Pid pid, Pid ppid, const std::string& scope, const std::string& exe) {
        const std::string dir = std::to_string(pid) + "/";
        std::filesystem::create_directories(root_.file(dir));
        const std::string uid = std::to_string(::getuid());
        put(dir + "status",
            "PPid:\t" + std::to_string(ppid) + "\nUid:\t" + uid + "\t" + uid + "\t0\t0\nKthread:\t0\n");
        // The name in parentheses is the file name of exe. Without a slash rfind gives npos, and
        // npos + 1 wraps to 0, so the whole string is used. The 100 near the end is the start time
        // in clock ticks after boot.
        put(dir + "stat", std::to_string(pid) + " (" + exe.substr(exe.rfind('/') + 1) + ") S " +
                              std::to_string(ppid) + " 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 100 1 1\n");
        put(dir + "cgroup", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/" + scope + "\n");
        // A symbolic link may point to nothing, so the programs need not be installed.
        std::filesystem::create_symlink(exe, root_.file(dir + "exe"));
    }
    // The folder must exist already, since ofstream creates files but no folders; add creates it
    // before its first call.
    void put(const std::string& relative, const std::string& text) {
        std::ofstream(root_.file(relative), std::ios::binary) << text;
    }
    std::string path() const { return root_.path(); }

private:
    test::TempDirectory root_;
};

// Joins a fake process table with a folder of desktop entries. The order of the members matters:
// table takes its root from proc and signals is built from table, so each comes after what it
// uses.
class DesktopApplicationsFixture : public ::testing::Test {
protected:
    void entry(const std::string& file, const std::string& text) {
        std::filesystem::create_directories(data.file("applications"));
        std::ofstream(data.file("applications/" + file)) << text;
    }
    // Uses data as the only entry folder; an empty display name means that there is no display.
    DesktopApplications applications(const std::string& display = "") {
        return DesktopApplications(table, signals, {{data.path()}, "", display});
    }

    AppProcRoot proc;
    test::TempDirectory data;
    ProcFsProcessTable table{{.procRoot = proc.path()}};
    test::RecordingProcessSignals signals{table};
};

TEST_F(DesktopApplicationsFixture, NamesTheFirstProcessOfEachScopeFromItsEntry) {
    entry("org.example.Editor.desktop",
          "[Desktop Entry]\nType=Application\nName=Editor\nIcon=org.example.Editor\nExec=editor %F\n");
    entry("tray.desktop",
          "[Desktop Entry]\nType=Application\nName=Tray\nIcon=/opt/tray/icon.png\nNoDisplay=true\n");
    proc.add(40, 2, "app-gnome-org.example.Editor-40.scope", "/usr/bin/editor");
    // A child of 40 in the same scope, so 40 alone stands for the application.
    proc.add(41, 40, "app-gnome-org.example.Editor-40.scope", "/usr/libexec/editor-helper");
    proc.add(50, 2, "app-gnome-something-50.scope", "/usr/bin/tray");  // found by its executable
    proc.add(60, 2, "app-gnome-unknown-60.scope", "/usr/bin/unknown");
    proc.add(70, 2, "session-2.scope", "/usr/bin/plain");
    const DesktopApplications apps = applications();

    const auto editor = apps.application(40);
    ASSERT_TRUE(editor);
    EXPECT_EQ(*editor,
              (RunningApplication{40, "Editor", data.file("applications/org.example.Editor.desktop"),
                                  "org.example.Editor", "org.example.Editor", ActivationPolicy::regular}));
    EXPECT_FALSE(apps.application(41)) << "a helper is not an application";

    const auto tray = apps.application(50);
    ASSERT_TRUE(tray);
    EXPECT_EQ(tray->name, "Tray");
    EXPECT_EQ(tray->iconName, "") << "an icon path is never followed";
    // NoDisplay=true in the entry makes it an accessory rather than a regular application.
    EXPECT_EQ(tray->activationPolicy, ActivationPolicy::accessory);

    // Neither the scope nor the executable leads to an entry, so the name falls back to the
    // executable's file name and the path to the executable itself.
    const auto unknown = apps.application(60);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->name, "unknown");
    EXPECT_EQ(unknown->bundlePath, "/usr/bin/unknown");
    EXPECT_EQ(unknown->activationPolicy, ActivationPolicy::accessory);

    // 70 runs in a login session's scope, not an application's, and the other numbers are not in
    // the table.
    for (const Pid pid : {70, 99, 1, 0, -5}) EXPECT_FALSE(apps.application(pid)) << pid;
}

TEST_F(DesktopApplicationsFixture, WithoutADisplayNoAppIsInFrontAndNoActivationCanCome) {
    proc.add(40, 2, "app-gnome-editor-40.scope", "/usr/bin/editor");
    DesktopApplications apps = applications();
    EXPECT_FALSE(apps.hasFrontmostSource());
    EXPECT_FALSE(apps.frontmostApplication());
    EXPECT_EQ(apps.subscribeActivations([](const RunningApplication&) {}), nullptr);
    // A display that cannot be reached is no display.
    DesktopApplications unreachable = applications(":4093");
    EXPECT_FALSE(unreachable.hasFrontmostSource());
}

/// A window manager's part, played by the test: windows that name their
/// process, and the root window's active window.
class WindowManager {
public:
    // Takes the root window of the first screen and looks up both atoms. xcb_connect returns a
    // connection object even when it fails, so the display has to be up before this is built.
    explicit WindowManager(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        active_ = atom("_NET_ACTIVE_WINDOW");
        pid_ = atom("_NET_WM_PID");
    }
    ~WindowManager() { xcb_disconnect(connection_); }

    // Creates a window whose _NET_WM_PID property names pid. It is never mapped, because only its
    // properties matter here.
    xcb_window_t window(std::uint32_t pid) {
        const xcb_window_t id = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, root_, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, pid_, XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_flush(connection_);
        return id;
    }
    // Points the root's _NET_ACTIVE_WINDOW at the window and waits for the server, so that a read
    // on another connection afterwards finds the new value.
    void activate(xcb_window_t window) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, active_, XCB_ATOM_WINDOW, 32, 1,
                            &window);
        xcb_aux_sync();
    }

private:
    // The server handles one connection's requests in order, so the reply to this query shows that
    // the earlier ones are done. The caller owns the reply and frees it.
    void xcb_aux_sync() {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    xcb_atom_t atom(const char* name) {
        // The 0 asks the server to create the atom if it does not exist yet.
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t result = reply->atom;
        std::free(reply);
        return result;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_atom_t active_ = 0;
    xcb_atom_t pid_ = 0;
};

TEST(X11ActiveWindowTest, FollowsTheActiveWindowsProcess) {
    test::PrivateDisplay display;
    HALVEX_REQUIRE_DISPLAY(display);
    WindowManager manager(display.name());
    const auto front = X11ActiveWindow::connect(display.name());
    ASSERT_TRUE(front);
    EXPECT_FALSE(front->activePid()) << "no window is active yet";

    // These three are declared before watch and so outlive it, even when a failed assertion leaves
    // the test early.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Pid> seen;
    auto watch = front->watch([&](Pid pid) {
        std::lock_guard lock(mutex);
        seen.push_back(pid);
        changed.notify_all();
    });
    ASSERT_TRUE(watch);
    // Waits up to ten seconds for count reports. The predicate is checked under the lock first, so
    // a report that came before the wait still counts.
    const auto seenSoon = [&](std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return seen.size() >= count; });
    };

    manager.activate(manager.window(4242));
    EXPECT_EQ(front->activePid(), 4242);
    ASSERT_TRUE(seenSoon(1));
    manager.activate(manager.window(0));  // a window that names no process changes nothing
    manager.activate(manager.window(1));  // nor does one that claims init
    // If 0 or 1 had been reported, it would stand between 4242 and 4343 and fail the comparison at
    // the end.
    manager.activate(manager.window(4343));
    ASSERT_TRUE(seenSoon(2));
    // Released before the mutex is taken, so that a callback waiting for the mutex cannot hold up
    // the release.
    watch.reset();
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, (std::vector<Pid>{4242, 4343}));
}

TEST(X11ActiveWindowTest, AppInFrontIsTheWindowsProcess) {
    test::PrivateDisplay display;
    HALVEX_REQUIRE_DISPLAY(display);
    WindowManager manager(display.name());
    test::RecordingProcessSignals signals(ProcFsProcessTable::system());
    DesktopApplications apps(ProcFsProcessTable::system(), signals, {{}, "", display.name()});
    ASSERT_TRUE(apps.hasFrontmostSource());
    // The test's own process is a real one, so the system's process table can find it.
    manager.activate(manager.window(std::uint32_t(::getpid())));
    const auto front = apps.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, ::getpid());
    // No entry folder is given, yet the process in front counts as regular, unlike process 60
    // above.
    EXPECT_EQ(front->activationPolicy, ActivationPolicy::regular);
}

}  // namespace
}  // namespace halvex
