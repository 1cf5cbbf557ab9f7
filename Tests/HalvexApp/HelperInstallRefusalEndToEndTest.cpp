// The real application on copies of its bundle that another user could change: one whose
// Contents/Resources anyone may write (as `cp -a` of a tree made with umask 0 leaves it),
// where another user has put their own script in the installer's place with `mv -f`; and
// one whose folder's access list lets another user write it while `ls -l` shows only the
// group able to. The administrator prompt must not run the other user's script as root.
// The Helper pane is read through the accessibility bus, as an assistive tool reads it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Halvex/HelperSetup/HelperInstaller.h"
#include "Support/AccessList.h"
#include "Support/AccessibilityClient.h"
#include "Support/DisplayRequired.h"
#include "Support/OtherUser.h"
#include "Support/PollUntil.h"
#include "Support/PrivateDisplay.h"
#include "Support/PrivateSessionBus.h"
#include "Support/SimulatedLaptop.h"
#include "Support/SpawnedProcess.h"
#include "Support/TempDirectory.h"

namespace halvex::test {
namespace {

#ifdef HALVEX_BUNDLE_DIR

namespace fs = std::filesystem;

TEST(HelperInstallRefusalEndToEnd, TheRealApplicationOffersNoInstallAnotherUserCouldChange) {
    const std::string missing = PrivateSessionBus::missingDesktopPrograms();
    if (!missing.empty())
        GTEST_SKIP() << "this machine lacks " << missing << " (scripts/deps.sh installs it)";
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    constexpr uid_t other = 65534;

    SimulatedLaptop laptop("firmware");
    TempDirectory work;
    makeDesktopFolders(work.path());
    PrivateDisplay display;
    HALVEX_REQUIRE_DISPLAY(display);
    PrivateSessionBus bus(work.file("bus-runtime"), work.file("home"));
    AccessibilityClient accessibility(bus.address());
    // What the other user's script leaves behind when it runs.
    const std::string ranAsRoot = laptop.rootPath() + "/their-script-ran";

    struct Layout {
        const char* name;
        /// Makes the layout for the bundle in `holder`; false when that failed.
        std::function<bool(const std::string& holder, const std::string& bundle)> apply;
        /// What the Helper pane says in place of the install; empty when it is offered.
        std::string refusal;
    };
    const std::vector<Layout> layouts = {
        {"Contents/Resources anyone may write, with another user's script put in the installer's place",
         [&](const std::string&, const std::string& bundle) {
             const std::string resources = bundle + "/Contents/Resources";
             const std::string theirs = resources + "/theirs.sh";
             const std::string installer = resources + "/install-helper.sh";
             std::ofstream(theirs) << "#!/bin/sh\n: > '" << ranAsRoot << "'\n";
             return ::chmod(resources.c_str(), 0777) == 0 &&
                    asOtherUser(other, [&] { return ::rename(theirs.c_str(), installer.c_str()); }) == 0;
         },
         HelperInstaller::downloadAgainText},
        {"the folder that holds the bundle another user may write by its access list",
         [&](const std::string& holder, const std::string&) { return grantWrite(holder, other); },
         HelperInstaller::moveFirstText},
        {"the user's own folders", [](const std::string&, const std::string&) { return true; }, ""},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        TempDirectory apps;
        ::chmod(apps.path().c_str(), 0755);  // for the other user to reach the bundle
        const std::string holder = apps.file("Apps");
        const std::string bundle = holder + "/Halvex.app";
        fs::create_directories(holder);
        fs::copy(HALVEX_BUNDLE_DIR, bundle, fs::copy_options::recursive);
        ASSERT_TRUE(layout.apply(holder, bundle));

        const std::string program = bundle + "/Contents/MacOS/Halvex";
        const SpawnedProcess::Options options{.newSession = true,
                                              .environment = desktopApplicationEnvironment(
                                                  laptop.rootPath(), display.name(), bus, work.path())};
        SpawnedProcess running(program, {program, "halvex://settings/helper"}, options);
        const auto application =
            pollFor<AccessibilityClient::Node>(60, [&] { return accessibility.application(running.pid()); });
        ASSERT_TRUE(application) << "the application never appeared on the accessibility bus";
        if (layout.refusal.empty()) {
            EXPECT_TRUE(pollFor<AccessibilityClient::Node>(60, [&] {
                return accessibility.findShowing(*application, "push button", "Install Helper…");
            })) << "no install was offered from the user's own folders";
        } else {
            EXPECT_TRUE(pollFor<AccessibilityClient::Node>(60, [&] {
                return accessibility.findShowing(*application, "label", layout.refusal);
            })) << "the Helper pane never said why the install is not offered";
            EXPECT_FALSE(accessibility.findShowing(*application, "push button", "Install Helper…"))
                << "the install is offered";
        }
        ASSERT_EQ(::kill(running.pid(), SIGTERM), 0);
        const auto status = running.reap(60);
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "SIGTERM did not end it";
    }
    EXPECT_TRUE(laptop.machine().adminPrompt().prompts().empty());
    EXPECT_FALSE(fs::exists(ranAsRoot));
}

#endif

}  // namespace
}  // namespace halvex::test
