// An update as a user makes it, through the real application: the built bundle runs from
// a folder of its own on the simulated laptop, on a private display and session bus; the
// update service offers a build one higher over HTTPS; the About pane's install button is
// pressed through the accessibility bus, as an assistive tool presses it. The program then
// downloads, verifies, swaps the new bundle in and relaunches it: a new process holds the
// single-instance socket and the bundle on disk is the new build.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Hex.h"
#include "Platform/Subprocess.h"
#include "Platform/UniqueFd.h"
#include "Support/AccessibilityClient.h"
#include "Support/App/UpdateSigningKeys.h"
#include "Support/DisplayRequired.h"
#include "Support/PollUntil.h"
#include "Support/PrivateDisplay.h"
#include "Support/PrivateSessionBus.h"
#include "Support/SimulatedLaptop.h"
#include "Support/SpawnedProcess.h"
#include "Support/TempDirectory.h"
#include "Support/TextFile.h"
#include "Support/UpdateServiceFixture.h"

namespace halvex::test {
namespace {

#ifdef HALVEX_BUNDLE_DIR

namespace fs = std::filesystem;
using nlohmann::json;

/// The process listening on the Unix socket at `path`, by the credentials the kernel
/// recorded when it listened; none while nothing listens.
std::optional<pid_t> listenerOf(const std::string& path) {
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (!socket || path.size() >= sizeof address.sun_path) return std::nullopt;
    path.copy(address.sun_path, path.size());
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return std::nullopt;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0)
        return std::nullopt;
    // Closed without a message: the application hears a launch that changed its mind.
    return peer.pid;
}

/// Makes this process the reaper of its orphaned descendants while it lives, so that the
/// relaunched application, whose starter is the old application's child, becomes a child
/// of the test: its exit status can be read, and whatever is left at the end is ended here.
class AdoptedChildren {
public:
    AdoptedChildren() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~AdoptedChildren() {
        for (const pid_t child : ownChildren()) {
            ::kill(child, SIGTERM);
            if (!exitStatus(child, 10)) {
                ::kill(child, SIGKILL);
                exitStatus(child, 10);
            }
        }
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    AdoptedChildren(const AdoptedChildren&) = delete;
    AdoptedChildren& operator=(const AdoptedChildren&) = delete;

    /// Reaps the child `pid` once it has exited; its wait status, none after `seconds`.
    static std::optional<int> exitStatus(pid_t pid, double seconds) {
        return pollFor<int>(seconds, [pid]() -> std::optional<int> {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) return status;
            return std::nullopt;
        });
    }
};

json readJson(const std::string& path) {
    return json::parse(readText(path));
}

void writeJson(const std::string& path, const json& value) {
    std::ofstream(path) << value.dump(2) << "\n";
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes(fs::file_size(path));
    std::ifstream(path, std::ios::binary)
        .read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

bool exitedWithZero(const std::optional<int>& status) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

TEST(AppUpdateEndToEnd, InstallPressedInTheRunningProgramSwapsInTheNewBuildAndRelaunchesIt) {
    const std::string missing = PrivateSessionBus::missingDesktopPrograms();
    if (!missing.empty())
        GTEST_SKIP() << "this machine lacks " << missing << " (scripts/deps.sh installs it)";

    // First in, last out: ends whatever the application left behind, on every path.
    AdoptedChildren adopted;
    SimulatedLaptop laptop("firmware");
    TempDirectory work;
    TempDirectory apps;
    TestCertificates certificates(work.path(), laptop.rootPath());
    UpdateSigningKeys keys;
    const std::string home = work.file("home");
    makeDesktopFolders(work.path());
    for (const char* folder : {"archives", "stage"}) fs::create_directories(work.file(folder));

    const std::string archives = work.file("archives");
    const std::string info = work.file("latest.json");
    RunningUpdateService service(certificates, {"--status", "200", "--info", info, "--archives", archives},
                                 work.path());

    // The built bundle, copied to a folder it may replace, trusting this test's key and service.
    const std::string bundle = apps.file("Halvex.app");
    fs::copy(HALVEX_BUNDLE_DIR, bundle, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    json bundleInfo = readJson(bundle + "/Contents/Info.json");
    bundleInfo["HXServerURL"] = service.url();
    bundleInfo["HXUpdatePublicKey"] = keys.publicKeyBase64();
    writeJson(bundle + "/Contents/Info.json", bundleInfo);
    const int runningBuild = std::stoi(bundleInfo["CFBundleVersion"].get<std::string>());
    const std::string offeredBuild = std::to_string(runningBuild + 1);

    // The offered build: the same bundle one build higher, packed by the release tool and signed.
    const std::string staged = work.file("stage/Halvex.app");
    fs::copy(bundle, staged, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    json stagedInfo = bundleInfo;
    stagedInfo["CFBundleVersion"] = offeredBuild;
    writeJson(staged + "/Contents/Info.json", stagedInfo);
    const std::string archive = archives + "/Halvex-" + offeredBuild + ".zip";
    const auto packed = Subprocess::run(HALVEX_UPDATE_PACK_PROGRAM, {"pack", staged, archive});
    ASSERT_TRUE(packed.succeeded()) << "halvex-update-pack pack failed";
    const auto bytes = readBytes(archive);
    std::uint8_t digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, bytes.data(), bytes.size());
    writeJson(info, json{{"version", bundleInfo["CFBundleShortVersionString"]},
                         {"build", runningBuild + 1},
                         {"url", service.url() + "/archives/Halvex-" + offeredBuild + ".zip"},
                         {"size", bytes.size()},
                         {"sha256", hexText(digest)},
                         {"signature", keys.sign(bytes)},
                         {"notes", "One build higher."}});

    PrivateDisplay display;
    HALVEX_REQUIRE_DISPLAY(display);
    PrivateSessionBus bus(work.file("bus-runtime"), home);

    const std::string program = bundle + "/Contents/MacOS/Halvex";
    const std::string socketPath = work.file("runtime/com.halvex.app.sock");
    const SpawnedProcess::Options options{
        .newSession = true,
        .environment = desktopApplicationEnvironment(laptop.rootPath(), display.name(), bus, work.path())};
    SpawnedProcess running(program, {program}, options);
    const auto holder = pollFor<pid_t>(60, [&]() -> std::optional<pid_t> { return listenerOf(socketPath); });
    ASSERT_EQ(holder, running.pid()) << "the application did not take its single-instance socket";

    AccessibilityClient accessibility(bus.address());
    const auto application =
        pollFor<AccessibilityClient::Node>(60, [&] { return accessibility.application(running.pid()); });
    ASSERT_TRUE(application.has_value()) << "the application never appeared on the accessibility bus";

    // The settings window's About pane, opened as a user's link opens it: through a second
    // launch. The button offers the install once the first check (a few seconds after the
    // launch) has found the build.
    SpawnedProcess second(program, {program, "halvex://settings/about"}, options);
    ASSERT_TRUE(exitedWithZero(second.reap(60))) << "the second launch did not hand its link over";
    const auto install = pollFor<AccessibilityClient::Node>(
        90, [&] { return accessibility.findShowing(*application, "push button", "Install and Relaunch"); });
    ASSERT_TRUE(install.has_value()) << "no install button showed in the About pane";
    ASSERT_TRUE(accessibility.doFirstAction(*install)) << "the button refused its press";

    // Downloaded, verified and swapped in, the old program ends itself normally.
    EXPECT_TRUE(exitedWithZero(running.reap(180))) << "the old program did not end with status 0";
    const auto relaunched = pollFor<pid_t>(120, [&]() -> std::optional<pid_t> {
        const auto pid = listenerOf(socketPath);
        return pid && *pid != running.pid() ? pid : std::nullopt;
    });
    ASSERT_TRUE(relaunched.has_value()) << "no new program took the single-instance socket";
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(*relaunched) + "/exe"), fs::path(program));
    EXPECT_EQ(readJson(bundle + "/Contents/Info.json")["CFBundleVersion"], offeredBuild);
    EXPECT_EQ(std::distance(fs::directory_iterator(apps.path()), fs::directory_iterator()), 1)
        << "the old bundle or a copy was left beside the new one";

    ASSERT_EQ(::kill(*relaunched, SIGTERM), 0);
    EXPECT_TRUE(exitedWithZero(AdoptedChildren::exitStatus(*relaunched, 60)))
        << "the relaunched program did not end with status 0 on SIGTERM";
}

#endif

}  // namespace
}  // namespace halvex::test
