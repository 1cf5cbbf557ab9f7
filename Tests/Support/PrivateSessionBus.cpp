/*
 * Runs a dbus-daemon for one test and ends it together with its process group. The constructor
 * launches the daemon as leader of a new session and reads its address from a pipe; stop ends the
 * daemon first, then the rest of the group. endProcessGroup and ownChildren find processes by
 * scanning /proc, so they also see ones this process did not start itself. The remaining functions
 * name missing programs and lay out the folders and environment for an application on that bus.
 */
#include "Support/PrivateSessionBus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace halvex::test {
namespace {

/// The bus launcher that the session bus activates for accessibility.
constexpr char accessibilityLauncher[] = "/usr/libexec/at-spi-bus-launcher";
constexpr char accessibilityService[] = "/usr/share/dbus-1/services/org.a11y.Bus.service";

struct ProcessRecord {
    pid_t parent = 0;
    pid_t group = 0;
    char state = '?';
};

// Absent when the process ended between the listing of /proc and this read, or when the line does
// not parse.
std::optional<ProcessRecord> processRecord(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    // The name may hold spaces and parentheses: the fields after it start past the last ')'.
    const auto end = line.rfind(')');
    if (end == std::string::npos) return std::nullopt;
    // end + 2 steps over the ')' and the space after it: "42 (a) b) S 7 42" leaves "S 7 42", so
    // state S, parent 7, group 42.
    std::istringstream fields(line.substr(end + 2));
    ProcessRecord record;
    fields >> record.state >> record.parent >> record.group;
    if (!fields) return std::nullopt;
    return record;
}

template <typename Test>
std::vector<pid_t> processesWhere(Test test) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit names are processes; /proc also holds entries such as self and meminfo.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto record = processRecord(name);
        if (record && test(*record)) found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

bool groupRuns(pid_t group) {
    return !processesWhere([group](const ProcessRecord& r) {
                // A zombie has already exited and no signal moves it, so it does not count as
                // running.
                return r.group == group && r.state != 'Z';
            }).empty();
}

void reapGroup(pid_t group) {
    int status = 0;
    // Stops at 0, when children remain but none has ended, and at -1, when no child is in the
    // group.
    while (::waitpid(-group, &status, WNOHANG) > 0) {
    }
}

}  // namespace

std::vector<pid_t> ownChildren() {
    const pid_t self = ::getpid();
    return processesWhere([self](const ProcessRecord& r) { return r.parent == self; });
}

void endProcessGroup(pid_t group, double timeout) {
    // kill(-1) would signal every process this user may signal, and a group of 0 would mean the
    // caller's own.
    if (group <= 1) return;
    for (const int signal : {SIGTERM, SIGKILL}) {
        if (::kill(-group, signal) != 0 && errno == ESRCH) break;
        // Each signal gets the full timeout, so with 5 s the two rounds can take about 10 s.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        // Waits for real processes to exit; a member left as a zombie of another parent counts as gone.
        for (;;) {
            reapGroup(group);
            if (!groupRuns(group) || std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!groupRuns(group)) break;
    }
    reapGroup(group);
}

std::string PrivateSessionBus::missingPrograms() {
    std::string missing;
    try {
        SpawnedProcess::findProgram("dbus-daemon");
    } catch (const std::runtime_error&) {
        missing += " dbus-daemon";
    }
    if (::access(accessibilityLauncher, X_OK) != 0 || ::access(accessibilityService, R_OK) != 0)
        missing += std::string(" ") + accessibilityLauncher + " (at-spi2-core)";
    // Each name was added with a space before it; dropping the first character leaves a plain
    // list.
    return missing.empty() ? missing : missing.substr(1);
}

std::string PrivateSessionBus::missingDesktopPrograms() {
    std::string missing = missingPrograms();
    try {
        SpawnedProcess::findProgram("Xvfb");
    } catch (const std::runtime_error&) {
        missing += missing.empty() ? "Xvfb" : " Xvfb";
    }
    return missing;
}

PrivateSessionBus::PrivateSessionBus(const std::string& runtimeFolder, const std::string& home) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe for the session bus");
    SpawnedProcess::Options options;
    // Its own session and so its own process group, which what it activates joins.
    options.newSession = true;
    // The daemon's standard output is the pipe, which is where --print-address=1 writes.
    options.output = ends[1];
    options.environment = {"XDG_RUNTIME_DIR=" + runtimeFolder, "HOME=" + home,
                           "XDG_CONFIG_HOME=" + home + "/.config", "XDG_CACHE_HOME=" + home + "/.cache",
                           "XDG_DATA_HOME=" + home + "/.local/share"};
    daemon_.emplace("dbus-daemon",
                    std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"},
                    options);
    ::close(ends[1]);
    // The daemon prints its address once it listens; a daemon that failed closes the pipe.
    pollfd entry{ends[0], POLLIN, 0};
    std::string line;
    char c = 0;
    while (::poll(&entry, 1, 20000) > 0 && ::read(ends[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(ends[0]);
    if (line.empty()) {
        // The destructor does not run when a constructor throws, so the daemon has to be stopped
        // here.
        stop();
        throw std::runtime_error("the session bus did not start");
    }
    address_ = line;
}

PrivateSessionBus::~PrivateSessionBus() {
    stop();
}

void PrivateSessionBus::stop() {
    if (!daemon_) return;
    // The daemon leads its session, so its pid is also its group's id; it is kept because daemon_
    // may be reset before the group is ended.
    const pid_t group = daemon_->pid();
    // The daemon is reaped as the child it is, before its group goes.
    ::kill(group, SIGTERM);
    if (!daemon_->reap(5)) daemon_.reset();
    endProcessGroup(group);
    daemon_.reset();
}

void makeDesktopFolders(const std::string& work) {
    for (const char* folder : {"home", "config", "data", "cache", "runtime", "bus-runtime"})
        std::filesystem::create_directories(work + "/" + folder);
    // Replaces the mode with 0700, whatever the umask left.
    std::filesystem::permissions(work + "/runtime", std::filesystem::perms::owner_all);
    std::filesystem::permissions(work + "/bus-runtime", std::filesystem::perms::owner_all);
}

std::vector<std::string> desktopApplicationEnvironment(const std::string& root, const std::string& display,
                                                       const PrivateSessionBus& bus,
                                                       const std::string& work) {
    // QT_QPA_PLATFORM=xcb makes Qt use the X display given here rather than choose a platform from
    // the session.
    return {"HALVEX_ROOT=" + root,
            "DISPLAY=" + display,
            "DBUS_SESSION_BUS_ADDRESS=" + bus.address(),
            "AT_SPI_BUS_ADDRESS=",
            "HOME=" + work + "/home",
            "XDG_CONFIG_HOME=" + work + "/config",
            "XDG_DATA_HOME=" + work + "/data",
            "XDG_CACHE_HOME=" + work + "/cache",
            "XDG_RUNTIME_DIR=" + work + "/runtime",
            "HX_SKIP_MOVE=1",
            "QT_QPA_PLATFORM=xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"};
}

}  // namespace halvex::test
