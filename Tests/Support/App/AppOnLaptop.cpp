/*
 * Runs the bundle's own program as a separate process and judges it by what the simulated laptop
 * shows: the charge limit, the adapter and sleep. A session test saves the settings first, since
 * startInSession() waits for the saved limit and for sleep to be disabled before it hands over the
 * session's link. After the program is told to quit, handedBack() waits for the saved state to
 * return. Waits poll up to a common time limit and report a failure as an assertion result with
 * its reason, so the caller decides whether to stop.
 */
#include "Support/App/AppOnLaptop.h"

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <utility>

#include "Halvex/Settings/AppSettings.h"
#include "HalvexCore/SMC/SMCConnection.h"
#include "Machine/MachineStatus.h"
#include "Platform/Subprocess.h"
#include "Platform/UserDefaults.h"
#include "Support/PollUntil.h"

namespace halvex::test {

namespace fs = std::filesystem;

AppOnLaptop::AppOnLaptop(std::string bundleDir) : bundleDir_(std::move(bundleDir)) {
    laptop.machine().plug();
    laptop.machine().setCharge(64);
    for (const char* folder : {"home", "config", "data", "cache", "runtime", "bus-runtime"})
        fs::create_directories(work.file(folder));
    // A runtime folder under the XDG rules must be open to its owner alone (mode 0700), whatever
    // the umask gave it at creation.
    fs::permissions(work.file("runtime"), fs::perms::owner_all);
    fs::permissions(work.file("bus-runtime"), fs::perms::owner_all);
}

AppOnLaptop::~AppOnLaptop() {
    if (installed_) Subprocess::run("/bin/sh", {script("uninstall-helper.sh")});
}

std::string AppOnLaptop::script(const std::string& name) const {
    return bundleDir_ + "/Contents/Resources/" + name;
}

::testing::AssertionResult AppOnLaptop::installDaemon() {
    // Set before the script runs, so the destructor also uninstalls after an install that failed
    // halfway.
    installed_ = true;
    if (!Subprocess::run("/bin/sh", {script("install-helper.sh")}).succeeded())
        return ::testing::AssertionFailure() << "the bundle's install script failed";
    // The script's success does not yet mean a running process, so this waits until launchd
    // reports a pid.
    if (!pollUntil(faultSeconds, [&] { return daemon().has_value(); }))
        return ::testing::AssertionFailure() << "launchd never ran the installed daemon";
    return ::testing::AssertionSuccess();
}

std::optional<pid_t> AppOnLaptop::daemon() {
    return laptop.machine().launch().runningPid("com.halvex.helper");
}

SpawnedProcess::Options AppOnLaptop::offscreen() const {
    return {.newSession = true,
            .environment = {"HALVEX_ROOT=" + laptop.rootPath(), "HOME=" + work.file("home"),
                            "XDG_CONFIG_HOME=" + work.file("config"), "XDG_DATA_HOME=" + work.file("data"),
                            "XDG_CACHE_HOME=" + work.file("cache"), "XDG_RUNTIME_DIR=" + work.file("runtime"),
                            "DBUS_SESSION_BUS_ADDRESS=", "HX_SKIP_MOVE=1", "QT_QPA_PLATFORM=offscreen"}};
}

std::string AppOnLaptop::program() const {
    return bundleDir_ + "/Contents/MacOS/Halvex";
}

SpawnedProcess AppOnLaptop::launch(const std::vector<std::string>& links) const {
    // The program's path goes first as argv[0], so the links start at argv[1].
    std::vector<std::string> arguments{program()};
    arguments.insert(arguments.end(), links.begin(), links.end());
    return SpawnedProcess(program(), arguments, offscreen());
}

::testing::AssertionResult AppOnLaptop::holdsLimit(int limit) {
    // The limit is optional: while the laptop has none, the comparison with a number is false and
    // the polling goes on.
    if (pollUntil(faultSeconds, [&] { return laptop.machine().status().limitPercent == limit; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the application never applied its limit " << limit;
}

::testing::AssertionResult AppOnLaptop::handOver(const std::string& link) const {
    SpawnedProcess second(program(), {program(), link}, offscreen());
    const auto status = second.reap(faultSeconds);
    // The second process must end by itself with status 0. One that is still running at the time
    // limit yields no status, and one ended by a signal fails WIFEXITED.
    if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the second launch with " << link << " failed";
}

bool AppOnLaptop::saveSessionSettings() const {
    AppSettings settings;
    settings.policy.upperLimit = savedLimit;
    settings.disableSleepCompletely = true;
    // This path lies in the folder that offscreen() passes as XDG_CONFIG_HOME; the two must stay
    // in step, or the program starts without these settings.
    UserDefaults defaults(work.file("config") + "/halvex");
    return settings.save(defaults);
}

::testing::AssertionResult AppOnLaptop::startInSession(const Session& session,
                                                       std::optional<SpawnedProcess>& app) {
    // The band off first: the start puts the saved limit back (the band off, then on again),
    // and no brief "no limit" of that may pass for the session's. Started without a link of
    // its own, it puts the limit back once: a link asking for it again could be carried out,
    // on a busy machine, once the session has begun.
    SMCConnection::open()->write("bfF0", {0, 0, 0, 0});
    app.emplace(launch({}));
    if (auto held = holdsLimit(savedLimit); !held) return held;
    // Sleep must be disabled before the session begins; otherwise handedBack() could later find it
    // enabled without the quit having given anything back.
    if (!pollUntil(faultSeconds, [&] { return laptop.machine().status().sleepDisabled; }))
        return ::testing::AssertionFailure() << "the application never disabled sleep";
    if (auto handed = handOver(session.link); !handed) return handed;
    // The session's "no limit" holds; anything else that leaves the limit does so for a moment.
    constexpr double sessionSteady = 1.0;
    // An absent limit also differs from the saved one, so "no limit" passes. For a session that
    // cuts the adapter, no limit with the adapter cut counts, while a limit of 70 with the adapter
    // cut does not. For other sessions the adapter is ignored.
    if (!pollUntilSteady(faultSeconds, sessionSteady, [&] {
            const MachineStatus status = laptop.machine().status();
            return status.limitPercent != savedLimit && (!session.cuts || status.adapterCut);
        }))
        return ::testing::AssertionFailure() << session.name << " never showed on the laptop";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AppOnLaptop::handedBack() {
    // Declared outside the lambda so that the failure message shows the last state polled. The
    // three conditions are tested on one snapshot, so they must hold together.
    MachineStatus status;
    if (pollUntil(faultSeconds, [&] {
            status = laptop.machine().status();
            return status.limitPercent == savedLimit && !status.adapterCut && !status.sleepDisabled;
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "limit " << (status.limitPercent ? std::to_string(*status.limitPercent) : "none")
           << ", adapter cut " << status.adapterCut << ", sleep disabled " << status.sleepDisabled;
}

::testing::AssertionResult AppOnLaptop::quitsWithStatusZero(SpawnedProcess& app) {
    if (::kill(app.pid(), SIGTERM) != 0) return ::testing::AssertionFailure() << "SIGTERM could not be sent";
    const auto status = app.reap(faultSeconds);
    if (!status) return ::testing::AssertionFailure() << "SIGTERM did not end the application";
    // The message prints the raw wait status, not the exit code: an exit with code 1 shows as 256,
    // and an end by a signal shows the signal's number in the low bits.
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        return ::testing::AssertionFailure() << "SIGTERM ended the application with wait status " << *status;
    return ::testing::AssertionSuccess();
}

}  // namespace halvex::test
