#if defined(HALVEX_APP_PROGRAM) && defined(HALVEX_BUNDLE_DIR)

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EventLoopWait.h"
#include "Halvex/App/SingleInstance.h"
#include "Halvex/App/SingleInstanceMessage.h"
#include "Halvex/Settings/AppSettings.h"
#include "HalvexUI/App/AppDelegate.h"
#include "HalvexUI/StatusItem/StatusItemController.h"
#include "HalvexUI/Windows/SettingsWindow.h"
#include "PainterWarnings.h"
#include "Platform/Desktop/X11TaskbarHint.h"
#include "Platform/Dispatch/SignalMask.h"
#include "Platform/LoginItems/LoginItemStatus.h"
#include "Platform/Qt/QtMainQueue.h"
#include "Platform/Subprocess.h"
#include "Platform/UserDefaults.h"
#include "Support/DisplayRequired.h"
#include "Support/PrivateDisplay.h"
#include "Support/ScopedEnvironment.h"
#include "Support/SimulatedLaptop.h"
#include "Support/TempDirectory.h"
#include "UserFolders.h"

namespace halvex::test {
namespace {

namespace fs = std::filesystem;

/// SIGTERM blocked in this thread while it lives, as main() blocks it for the application
/// that runs in this process.
class BlockedSigterm {
public:
    BlockedSigterm() {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &term, &previous_);
    }
    ~BlockedSigterm() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    BlockedSigterm(const BlockedSigterm&) = delete;
    BlockedSigterm& operator=(const BlockedSigterm&) = delete;

private:
    sigset_t previous_;
};

/// The simulated laptop with the daemon installed by the bundle's own script (as root,
/// the way a user installs it by hand), and the application's folders of this test.
class ApplicationEndToEndTest : public ::testing::Test {
protected:
    ApplicationEndToEndTest() {
        laptop.machine().plug();
        laptop.machine().setCharge(64);
        const auto installed = Subprocess::run(
            "/bin/sh", {std::string(HALVEX_BUNDLE_DIR) + "/Contents/Resources/install-helper.sh"});
        EXPECT_TRUE(installed.succeeded()) << installed.exitStatus;
        const std::string daemonSocket = laptop.rootPath() + "/var/run/com.halvex.helper.sock";
        EXPECT_TRUE(processEventsUntil([&] { return fs::exists(daemonSocket); }, 20000));
    }

    ~ApplicationEndToEndTest() override {
        Subprocess::run("/bin/sh",
                        {std::string(HALVEX_BUNDLE_DIR) + "/Contents/Resources/uninstall-helper.sh"});
    }

    /// Runs the application program with `arguments` to its end; its exit status.
    int launch(const std::vector<std::string>& arguments) {
        const auto result = Subprocess::run(
            HALVEX_APP_PROGRAM, arguments,
            {.captureOutput = true, .captured = Subprocess::Options::Streams::outputAndError});
        // Whatever the program drew, it drew cleanly.
        EXPECT_FALSE(PainterWarnings::isPainterWarning(QString::fromStdString(result.output)))
            << result.output;
        return result.succeeded() ? 0 : (result.launched ? result.exitStatus : -1);
    }

    /// Moves the laptop's time along in minutes while the application runs.
    void runLaptopFor(int minutes) {
        for (int i = 0; i < minutes; ++i) {
            laptop.advance(60);
            processPostedEvents();
        }
    }

    int percentage() { return laptop.machine().status().percentage; }

    SimulatedLaptop laptop{"firmware"};
    UserFolders user;
    ScopedEnvironment platform{"QT_QPA_PLATFORM", "offscreen"};
};

/// The running copy in this process, hearing later launches over the socket.
struct RunningCopy {
    std::shared_ptr<QtMainQueue> mainQueue = std::make_shared<QtMainQueue>();
    AppDelegate delegate{mainQueue, AppDelegate::Options{.trayAvailable = false, .offerMove = false}};
    std::unique_ptr<SingleInstance> instance;

    /// Claims the socket and launches; false, with the reason added to the test, when either fails.
    bool launch() {
        auto [outcome, claimed] =
            SingleInstance::claim(singleInstanceSocketPath(), {}, mainQueue,
                                  [this](std::vector<std::string> urls) { delegate.open(urls); });
        instance = std::move(claimed);
        EXPECT_EQ(outcome, SingleInstance::Outcome::primary);
        bool launched = false;
        delegate.didFinishLaunching([&launched](bool ok) { launched = ok; });
        EXPECT_TRUE(launched) << delegate.failure().value_or("");
        return outcome == SingleInstance::Outcome::primary && launched;
    }
};

TEST_F(ApplicationEndToEndTest, LaterLaunchesHandTheirLinksToTheRunningApplication) {
    // The running copy is this process.
    const BlockedSigterm blocked;
    {
        RunningCopy copy;
        ASSERT_TRUE(copy.launch());
        AppDelegate& delegate = copy.delegate;
        ASSERT_TRUE(processEventsUntil([&] { return delegate.model()->helperAvailable.get(); }));

        EXPECT_EQ(launch({"halvex://limit/70"}), 0);
        ASSERT_TRUE(processEventsUntil([&] {
            return delegate.model()->settings.get().policy.upperLimit == 70 &&
                   laptop.machine().status().limitPercent == 70;
        }));
        runLaptopFor(90);
        EXPECT_EQ(percentage(), 70);
        runLaptopFor(30);
        EXPECT_EQ(percentage(), 70);

        EXPECT_EQ(launch({"halvex://settings/heat"}), 0);
        ASSERT_TRUE(processEventsUntil([&] {
            const auto* window = delegate.statusController()->settingsWindow();
            return window && window->isVisible() && window->selectedPane() == SettingsPane::heat;
        }));
        delegate.willTerminate();
    }
}

TEST_F(ApplicationEndToEndTest, LinksHandedOverBeforeTheLaunchEndsArePerformedAfterIt) {
    const BlockedSigterm blocked;
    {
        auto mainQueue = std::make_shared<QtMainQueue>();
        AppDelegate delegate(mainQueue, AppDelegate::Options{.trayAvailable = false, .offerMove = false});
        // As a second launch does while the first is still making its model.
        delegate.open({"halvex://limit/70", "halvex://settings/heat"});
        bool launched = false;
        delegate.didFinishLaunching([&launched](bool ok) { launched = ok; });
        ASSERT_TRUE(launched) << delegate.failure().value_or("");
        EXPECT_TRUE(processEventsUntil([&] {
            const auto* window = delegate.statusController()->settingsWindow();
            return delegate.model()->settings.get().policy.upperLimit == 70 && window &&
                   window->isVisible() && window->selectedPane() == SettingsPane::heat;
        }));
        delegate.willTerminate();
    }
}

// A thousand later launches hand over a link each while the main loop is busy: each queues
// a turn of the loop ahead of a quit (SIGTERM). Those turns only note the links: the quit
// waits for none of them, and the limit the model held last is the one saved.
TEST_F(ApplicationEndToEndTest, AQuitWaitsForNoneOfTheLinksOfAThousandLaunches) {
    const BlockedSigterm blocked;
    {
        RunningCopy copy;
        ASSERT_TRUE(copy.launch());
        AppDelegate& delegate = copy.delegate;
        AppModel& model = *delegate.model();
        // Two changes within the settings' save interval: the second waits to be written.
        ASSERT_TRUE(
            SingleInstance::handOver(singleInstanceSocketPath(), {"halvex://limit/61", "halvex://limit/62"}));
        ASSERT_TRUE(processEventsUntil([&] { return model.settings.get().policy.upperLimit == 62; }));

        int changes = 0;
        const Subscription counting = model.settings.subscribe([&changes](const AppSettings&) { ++changes; });
        // This thread runs the main loop: nothing of the burst is performed while it is handed over.
        for (int i = 0; i < 1000; ++i) {
            ASSERT_TRUE(SingleInstance::handOver(singleInstanceSocketPath(),
                                                 {"halvex://limit/" + std::to_string(63 + i % 37)}));
        }
        std::optional<int> changesAtQuit;
        int limitAtQuit = 0;
        // What the SIGTERM source posts, with what quitting then does.
        copy.mainQueue->async([&] {
            changesAtQuit = changes;
            limitAtQuit = model.settings.get().policy.upperLimit;
            delegate.willTerminate();
        });
        ASSERT_TRUE(processEventsUntil([&] { return changesAtQuit.has_value(); }, 60000));
        // A limit link changes the settings twice (the limit, and the limit switched on).
        EXPECT_LE(*changesAtQuit, 2) << "links performed before the quit";
        const auto stored = AppSettings::load(UserDefaults(UserDefaults::defaultFolder()));
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->policy.upperLimit, limitAtQuit);
    }
}

/// Waits (generously: the machine may be busy) for the application to end; its exit
/// status, or -1 when it did not end.
int exitStatusAfter(pid_t pid) {
    int status = -1;
    if (!processEventsUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 60000)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The link that starts the application is performed while its first detection may still
// be running: the discharge must wait for it, not fail for want of the daemon.
TEST_F(ApplicationEndToEndTest, ADischargeLinkThatLaunchesTheApplicationCutsTheAdapter) {
    laptop.machine().setCharge(80);
    pid_t pid = 0;
    ASSERT_EQ(Subprocess::start(HALVEX_APP_PROGRAM, {"halvex://discharge?target=60"}, pid), 0);
    const bool cut = processEventsUntil([&] { return laptop.machine().status().adapterCut; }, 60000);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(exitStatusAfter(pid), 0);
    EXPECT_TRUE(cut) << "the discharge link cut no adapter";
    // The quit ended the discharge and gave the adapter back: by the daemon's reply, or,
    // where the end did not wait for it, once the daemon has carried it out.
    EXPECT_TRUE(processEventsUntil([&] { return !laptop.machine().status().adapterCut; }, 60000));
}

TEST_F(ApplicationEndToEndTest, SigtermEndsTheApplicationCleanly) {
    pid_t pid = 0;
    ASSERT_EQ(Subprocess::start(HALVEX_APP_PROGRAM, {}, pid), 0);
    // Up once it answers a later launch (which, without links, only brings it forward).
    ASSERT_TRUE(processEventsUntil([] { return SingleInstance::handOver(singleInstanceSocketPath(), {}); }));
    // The engine holds the default limit once the ticks read the battery; a few more
    // ticks after that (on a busy machine the first can be late), and the history holds
    // readings to save.
    EXPECT_TRUE(processEventsUntil([&] { return laptop.machine().status().limitPercent == 80; }, 60000));
    processEventsUntil([] { return false; }, 3000);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(exitStatusAfter(pid), 0);
    EXPECT_FALSE(laptop.machine().status().adapterCut);
    EXPECT_FALSE(laptop.machine().system().powerSettings().sleepDisabled);
    EXPECT_TRUE(fs::exists(user.home.file("data/halvex/history.json")));
    EXPECT_FALSE(fs::exists(singleInstanceSocketPath()));
}

TEST_F(ApplicationEndToEndTest, SigtermEndsTheApplicationWhileAnAlertIsOpen) {
    // The daemon's job switched off in Background approval: after onboarding, the first
    // tick shows the approval alert, which nobody answers.
    laptop.machine().launch().setApproval("com.halvex.helper", LoginItemStatus::requiresApproval);
    {
        UserDefaults defaults(UserDefaults::defaultFolder());
        AppSettings settings =
            AppSettings::loadOrInitial(defaults, [] { return ChargePolicy::defaultPolicy(); });
        settings.hasCompletedOnboarding = true;
        ASSERT_TRUE(settings.save(defaults));
    }
    pid_t pid = 0;
    ASSERT_EQ(Subprocess::start(HALVEX_APP_PROGRAM, {}, pid), 0);
    ASSERT_TRUE(processEventsUntil([] { return SingleInstance::handOver(singleInstanceSocketPath(), {}); }));
    // A few ticks with the alert open; links are still taken.
    processEventsUntil([] { return false; }, 3000);
    EXPECT_TRUE(SingleInstance::handOver(singleInstanceSocketPath(), {"halvex://limit/75"}));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(exitStatusAfter(pid), 0);
}

TEST_F(ApplicationEndToEndTest, SigtermRightAfterABurstOfLinksEndsTheApplication) {
    pid_t pid = 0;
    ASSERT_EQ(Subprocess::start(HALVEX_APP_PROGRAM, {}, pid), 0);
    ASSERT_TRUE(processEventsUntil([] { return SingleInstance::handOver(singleInstanceSocketPath(), {}); }));
    // Each link changes the limit: work for the engine, whose answers queue up for the
    // main thread while the application ends.
    std::vector<std::string> links;
    for (int i = 0; i < 1000; ++i) links.push_back("halvex://limit/" + std::to_string(60 + i % 40));
    ASSERT_TRUE(SingleInstance::handOver(singleInstanceSocketPath(), links));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(exitStatusAfter(pid), 0);
    EXPECT_FALSE(laptop.machine().status().adapterCut);
}

/// Starts the application program and waits until it performs links, proven by its limit
/// reaching the laptop; its pid, 0 when it did not come up (it is then killed).
pid_t startRunning(SimulatedLaptop& laptop, int limit) {
    pid_t pid = 0;
    if (Subprocess::start(HALVEX_APP_PROGRAM, {}, pid) != 0) return 0;
    // The hand-over is answered by the listener's own thread, even while the main one is stuck.
    const bool up =
        processEventsUntil([] { return SingleInstance::handOver(singleInstanceSocketPath(), {}); }) &&
        SingleInstance::handOver(singleInstanceSocketPath(), {"halvex://limit/" + std::to_string(limit)}) &&
        processEventsUntil([&] { return laptop.machine().status().limitPercent == limit; }, 60000);
    if (up) return pid;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return 0;
}

/// Sends SIGTERM and expects the application's own work to end (its listening socket goes as
/// its main() returns) and the application to exit 0. How soon is the quit benchmark's to
/// measure.
void expectEndAfterSigterm(pid_t pid) {
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_TRUE(processEventsUntil([] { return !fs::exists(singleInstanceSocketPath()); }, 60000))
        << "SIGTERM did not end the application";
    EXPECT_EQ(exitStatusAfter(pid), 0);
}

/// The upper limit stored in the user's settings, 0 when none is.
int storedLimit() {
    const auto stored = AppSettings::load(UserDefaults(UserDefaults::defaultFolder()));
    return stored ? stored->policy.upperLimit : 0;
}

// Opening a FIFO at the history file for reading waited for a writer, and held the start for
// good: SIGTERM was never heard and later launches handed their links to nothing.
TEST_F(ApplicationEndToEndTest, AFifoAtTheHistoryFileHoldsNeitherTheStartNorTheEnd) {
    const std::string history = user.home.file("data/halvex/history.json");
    fs::create_directories(fs::path(history).parent_path());
    fs::remove(history);
    ASSERT_EQ(::mkfifo(history.c_str(), 0600), 0);
    const pid_t pid = startRunning(laptop, 70);
    ASSERT_NE(pid, 0) << "the application never came up";
    expectEndAfterSigterm(pid);
    // The FIFO was set aside, and the history the run gathered written in its place.
    EXPECT_TRUE(fs::is_regular_file(history));
    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(fs::path(history).parent_path())) {
        if (entry.path().filename().string().starts_with("history.json.corrupt-"))
            aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(fs::is_fifo(aside[0]));
}

// A thousand launches handing over a limit link each, right before SIGTERM: each limit saved
// the settings on the main thread, and the quit waited behind them all. It ends, with the
// limit of a link it performed saved.
TEST_F(ApplicationEndToEndTest, SigtermAfterAThousandLaunchesEndsTheApplicationWithALinksLimitSaved) {
    const pid_t pid = startRunning(laptop, 70);
    ASSERT_NE(pid, 0);
    ASSERT_TRUE(processEventsUntil([] { return storedLimit() == 70; }));
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(SingleInstance::handOver(singleInstanceSocketPath(),
                                             {"halvex://limit/" + std::to_string(60 + i % 40)}));
    expectEndAfterSigterm(pid);
    // Saved before the end: the limit of a link the application performed.
    const int saved = storedLimit();
    EXPECT_TRUE(saved >= 60 && saved < 100) << saved;
    EXPECT_FALSE(laptop.machine().status().adapterCut);
}

/// Whether the shown top-level window titled `title` on `display` carries the
/// skip-taskbar hint; none while there is no such window.
std::optional<bool> skipsTaskbar(const std::string& display, const std::string& title) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    std::optional<bool> result;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    if (auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr)) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !result; ++i) {
            auto* name = xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256),
                nullptr);
            auto* attributes = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr);
            const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (shown && name &&
                std::string(static_cast<const char*>(xcb_get_property_value(name)),
                            static_cast<std::size_t>(xcb_get_property_value_length(name))) == title)
                result = X11TaskbarHint::get(connection, children[i]);
            std::free(name);
        }
        std::free(tree);
    }
    xcb_disconnect(connection);
    return result;
}

TEST_F(ApplicationEndToEndTest, TheSettingsWindowLeavesTheTaskbarWhileTheDockIconIsOff) {
    PrivateDisplay display;
    HALVEX_REQUIRE_DISPLAY(display);
    ScopedEnvironment onDisplay{"DISPLAY", display.name().c_str()};
    ScopedEnvironment xcb{"QT_QPA_PLATFORM", "xcb"};
    for (const bool dockIcon : {false, true}) {
        AppSettings stored = AppSettings::load().value_or(AppSettings{});
        stored.showDockIcon = dockIcon;
        stored.hasCompletedOnboarding = true;
        ASSERT_TRUE(stored.save());
        pid_t pid = 0;
        ASSERT_EQ(Subprocess::start(HALVEX_APP_PROGRAM, {}, pid), 0);
        // A test that stops early leaves no application behind.
        const std::unique_ptr<pid_t, void (*)(pid_t*)> reaper(&pid, [](pid_t* running) {
            if (*running > 0 && ::kill(*running, SIGKILL) == 0) ::waitpid(*running, nullptr, 0);
        });
        // Up once it answers a later launch; links are followed once it has finished launching.
        ASSERT_TRUE(
            processEventsUntil([] { return SingleInstance::handOver(singleInstanceSocketPath(), {}); }));
        processEventsUntil([] { return false; }, 3000);
        ASSERT_TRUE(SingleInstance::handOver(singleInstanceSocketPath(), {"halvex://settings/general"}));
        std::optional<bool> skips;
        EXPECT_TRUE(processEventsUntil([&] {
            skips = skipsTaskbar(display.name(), "Halvex Settings");
            return skips.has_value();
        }));
        EXPECT_EQ(skips, !dockIcon) << (dockIcon ? "with" : "without") << " the Dock icon";
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        // The leak check at exit of a sanitized build can take a while on a busy machine.
        ASSERT_TRUE(processEventsUntil([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, 180000));
        pid = 0;
    }
}

}  // namespace
}  // namespace halvex::test

#endif
