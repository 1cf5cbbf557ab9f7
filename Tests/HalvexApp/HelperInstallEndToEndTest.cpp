/*
 * Installs, replaces and removes the helper through the application's model, with a real daemon
 * process running on a simulated laptop; it is built only when HALVEX_BUNDLE_DIR names a bundle to
 * copy. A test first tells the laptop how to answer the next password dialog, then starts the
 * model's action and lets it settle. It then compares what the model reports with what the laptop
 * holds: files, running process and number of prompts. The model and the hardware controller share
 * one clock and one sleeper, so their waits give the daemon real time.
 */
#ifdef HALVEX_BUNDLE_DIR

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "Halvex/Model/ControllerModelHardware.h"
#include "HalvexCore/Hardware/HardwareController.h"
#include "HalvexCore/SMC/SMCConnection.h"
#include "Machine/MachineCommandLine.h"
#include "Platform/Bundle/MainBundle.h"
#include "Platform/LoginItems/SystemBackgroundApproval.h"
#include "Platform/RootPrefix.h"
#include "Support/App/AppModelFixture.h"
#include "Support/SimulatedLaptop.h"

namespace halvex::test {
namespace {

constexpr const char* label = "com.halvex.helper";

/// Waits really (the daemon is a real process) and moves the model's clock along.
class WaitingSleeper final : public Sleeper {
public:
    explicit WaitingSleeper(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}
    // The clock moves only after the real wait and by the same amount, so a delay measured on it
    // matches the time the daemon had.
    void sleep(double seconds) override {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        clock_->advance(seconds);
    }

private:
    std::shared_ptr<ManualClock> clock_;
};

// Binary mode keeps executables comparable byte for byte. A file that can't be opened gives an
// empty string.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The model on the simulated laptop with the built bundle, copied to a folder whose name
/// has a blank and a single quote, and the laptop's launchd, approval and password dialog.
class HelperInstallEndToEndTest : public AppModelFixture {
protected:
    HelperInstallEndToEndTest() {
        bundle = laptop.rootPath() + "/Users/bob/Bob's Apps/Halvex.app";
        // The recursive copy creates the bundle's own folder but not missing parents, so these
        // come first.
        std::filesystem::create_directories(std::filesystem::path(bundle).parent_path());
        std::filesystem::copy(HALVEX_BUNDLE_DIR, bundle, std::filesystem::copy_options::recursive);
        MainBundle::overrideForProcess(bundle);
        // The sleeper and the controller must exist before adjustServices runs, since it copies
        // both pointers into the model's services.
        sleeper = std::make_shared<WaitingSleeper>(clock);
        controller = std::make_shared<HardwareController>(
            HardwareController::Collaborators{.smc = SMCConnection::open(),
                                              .nativeLimit = nullptr,
                                              .reader = nullptr,
                                              .clock = clock,
                                              .sleeper = sleeper});
        model();
        tickOnce();
    }
    // The override holds for the whole process, so it is cleared here; otherwise it would still
    // name this fixture's copy afterwards.
    ~HelperInstallEndToEndTest() override { MainBundle::overrideForProcess({}); }

    void adjustServices(AppModel::Services& s) override {
        s.sleeper = sleeper;
        s.hardware = std::make_shared<ControllerModelHardware>(controller);
        s.approval = std::make_shared<SystemBackgroundApproval>();
    }

    /// Runs the laptop's command line as root would.
    void laptopCommand(const std::vector<std::string>& args) {
        std::ostringstream out;
        std::ostringstream err;
        // A failed assertion leaves only this function, not the calling test, which carries on;
        // the command's error output is printed with the failure.
        ASSERT_EQ(MachineCommandLine(out, err).run(args), 0) << err.str();
    }

    /// Ticks until `done` holds, giving the daemon real time between ticks.
    bool tickUntil(const std::function<bool()>& done) {
        // The condition is tested after each tick, so at least one tick happens even if it already
        // holds. Sixty rounds of 0.25 s allow about 15 s of waiting before giving up.
        for (int i = 0; i < 60; ++i) {
            tickOnce();
            if (done()) return true;
            sleeper->sleep(0.25);
        }
        return false;
    }

    std::string installed() const {
        return RootPrefix::resolve("/Library/PrivilegedHelperTools/com.halvex.helper");
    }
    std::string plist() const {
        return RootPrefix::resolve("/Library/LaunchDaemons/com.halvex.helper.plist");
    }
    std::optional<pid_t> daemonPid() { return laptop.machine().launch().runningPid(label); }

    void expectInstalledFiles() {
        struct stat info;
        // The assertion stops the checks when the file is missing, as info would hold nothing
        // usable.
        ASSERT_EQ(::stat(installed().c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 0u);
        EXPECT_EQ(info.st_gid, 0u);
        // The mask drops the file type but keeps the set-id and sticky bits, so a mode such as
        // 04755 would fail as well.
        EXPECT_EQ(info.st_mode & 07777, 0755u);
        EXPECT_EQ(contents(installed()),
                  contents(bundle + "/Contents/Library/PrivilegedHelperTools/com.halvex.helper"));
        ASSERT_EQ(::stat(plist().c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 0u);
        EXPECT_EQ(info.st_mode & 07777, 0644u);
        EXPECT_NE(contents(plist()).find("<string>com.halvex.helper</string>"), std::string::npos);
    }

    // Declared first because the constructor needs its root path at once, and so that it outlives
    // the sleeper and controller, which are destroyed before it.
    SimulatedLaptop laptop;
    std::string bundle;
    std::shared_ptr<WaitingSleeper> sleeper;
    std::shared_ptr<HardwareController> controller;
};

TEST_F(HelperInstallEndToEndTest, InstallReinstallAndRemove) {
    EXPECT_EQ(model().helperState(), HelperState::notInstalled());
    // Covers one dialog only, so it is repeated ahead of each action that asks for the password.
    laptopCommand({"admin-prompt", "accept-next"});
    model().performHelperAction();
    settle();
    EXPECT_EQ(model().errorMessage.get(), std::nullopt);
    EXPECT_EQ(model().statusMessage.get(), "Helper connected.");
    EXPECT_EQ(model().helperState(), HelperState::connected());
    expectInstalledFiles();
    const auto first = daemonPid();
    ASSERT_TRUE(first);

    // Again over the running daemon: it is replaced.
    laptopCommand({"admin-prompt", "accept-next"});
    model().installHelper();
    settle();
    EXPECT_EQ(model().helperState(), HelperState::connected());
    const auto second = daemonPid();
    ASSERT_TRUE(second);
    // A different process id proves that the old daemon was stopped and a new one started; the
    // connected state alone would look the same in both cases.
    EXPECT_NE(*second, *first);
    EXPECT_EQ(laptop.machine().adminPrompt().prompts().size(), 2u);

    laptopCommand({"admin-prompt", "accept-next"});
    model().uninstallHelper();
    settle();
    EXPECT_EQ(model().statusMessage.get(), "Helper removed. macOS is now managing charging normally.");
    EXPECT_FALSE(std::filesystem::exists(installed()));
    EXPECT_FALSE(std::filesystem::exists(plist()));
    EXPECT_EQ(laptop.machine().launch().describe(label), std::nullopt);
    // Signal 0 delivers nothing and only asks whether the process exists. An exited process that
    // nobody has waited for still counts as existing, so -1 means it is fully gone.
    EXPECT_EQ(::kill(*second, 0), -1);  // reaped: no daemon runs
    EXPECT_EQ(model().helperState(), HelperState::notInstalled());
}

TEST_F(HelperInstallEndToEndTest, CancelledPromptInstallsNothing) {
    model().performHelperAction();  // nobody accepted: the dialog is cancelled
    settle();
    // Cancelling is reported as a status and leaves the error empty, unlike a failed dialog.
    EXPECT_EQ(model().statusMessage.get(), "Helper installation cancelled.");
    EXPECT_EQ(model().errorMessage.get(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(installed()));
    EXPECT_EQ(model().helperState(), HelperState::notInstalled());
}

TEST_F(HelperInstallEndToEndTest, FailedPromptKeepsThePreviousInstallation) {
    laptopCommand({"admin-prompt", "accept-next"});
    model().installHelper();
    settle();
    ASSERT_EQ(model().helperState(), HelperState::connected());
    const std::string before = contents(installed());
    // The model shows only the sentence between the "execution error:" prefix and the trailing
    // "(28)", and keeps the raw output, newline included, as the last failure.
    laptopCommand({"admin-prompt", "fail", "0:0: execution error: The disk is full. (28)"});
    model().installHelper();
    settle();
    EXPECT_EQ(model().errorMessage.get(), "The disk is full.");
    EXPECT_EQ(model().lastInstallFailure.get(), "0:0: execution error: The disk is full. (28)\n");
    EXPECT_EQ(contents(installed()), before);
    // The daemon from the first installation is still running, not just its file left in place.
    EXPECT_TRUE(daemonPid());
}

TEST_F(HelperInstallEndToEndTest, ApprovalSwitchedOffThenOnReconnectsWithoutAnotherPrompt) {
    changeSettings([](AppSettings& s) { s.hasCompletedOnboarding = true; });
    laptopCommand({"admin-prompt", "accept-next"});
    model().performHelperAction();
    settle();
    ASSERT_EQ(model().helperState(), HelperState::connected());

    laptopCommand({"approval", "requires"});
    // Withdrawing approval stops the daemon within the command itself, while the model learns of
    // it only through the ticks that follow.
    EXPECT_FALSE(daemonPid());
    ASSERT_TRUE(tickUntil([&] { return model().helperNeedsApproval.get(); }));
    EXPECT_EQ(model().helperState(), HelperState::needsApproval());
    // Several ticks may pass while approval is missing, yet one alert is expected; the size is
    // asserted first because the next line reads element 0.
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].message, "Allow Halvex in the background");
    EXPECT_TRUE(model().awaitingApproval());
    EXPECT_EQ(laptop.machine().launch().loginItemsOpened(), 1);

    laptopCommand({"approval", "enabled"});
    ASSERT_TRUE(tickUntil([&] { return model().helperState() == HelperState::connected(); }));
    // The one prompt is from the installation at the start: the files stayed in place, so
    // switching approval back on is enough to reconnect.
    EXPECT_EQ(laptop.machine().adminPrompt().prompts().size(), 1u);
    EXPECT_EQ(alerts->shown.size(), 1u);
}

}  // namespace
}  // namespace halvex::test

#endif
