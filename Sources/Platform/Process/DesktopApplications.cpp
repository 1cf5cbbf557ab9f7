/*
 * Joins three sources into application records: the process table says which process leads an
 * application, the desktop entry index gives its name and icon, and the X11 display says whose
 * window is active. Lookups by pid go through application; the frontmost query and the activation
 * callbacks both go through windowOwner, which adds a fallback for processes that are no
 * application. Nothing is cached here between calls, so each step allows for a process that has
 * just exited.
 */
#include "Platform/Process/DesktopApplications.h"

#include <csignal>

#include "Platform/Process/ProcFiles.h"
#include "Platform/Utf8.h"

namespace halvex {
namespace {

// Keeps the display's watch alive for as long as the subscriber holds the subscription.
class ActivationWatch final : public WorkspaceSubscription {
public:
    explicit ActivationWatch(std::unique_ptr<X11ActiveWindow::Watch> watch) : watch_(std::move(watch)) {}

private:
    std::unique_ptr<X11ActiveWindow::Watch> watch_;
};

std::string lastPathComponent(const std::string& path) {
    // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole string is returned.
    return path.substr(path.rfind('/') + 1);
}

}  // namespace

RunningApplications& RunningApplications::system() {
    static DesktopApplications applications(ProcFsProcessTable::system(), ProcessSignals::system());
    return applications;
}

DesktopApplications::Options DesktopApplications::Options::session() {
    return {DesktopEntryIndex::environmentDataFolders(), DesktopEntryIndex::environmentLanguage(),
            X11ActiveWindow::sessionDisplay()};
}

DesktopApplications::DesktopApplications(const ProcFsProcessTable& table, ProcessSignals& signals)
    : DesktopApplications(table, signals, Options::session()) {}

// The table and the signal sender are held by reference and must outlive this object. The display
// pointer may end up null, and the code using it has to check.
DesktopApplications::DesktopApplications(const ProcFsProcessTable& table, ProcessSignals& signals,
                                         const Options& options)
    : table_(table),
      signals_(signals),
      entries_(options.dataFolders, options.language),
      display_(X11ActiveWindow::connect(options.display)) {}

DesktopApplications::~DesktopApplications() = default;

bool DesktopApplications::isApplication(Pid pid) const {
    // Only the leader itself counts: a helper process of the same application has another pid as
    // its leader and gives false.
    return pid > 1 && table_.access(pid) == ProcessAccess::readable && table_.applicationLeader(pid) == pid;
}

void DesktopApplications::terminate(Pid pid) {
    // Leaves out this process and every pid up to 1; to kill(2), 0 and negative numbers mean
    // groups of processes, not one.
    if (pid > 1 && pid != table_.selfPid()) signals_.send(pid, SIGTERM);
}

void DesktopApplications::forceTerminate(Pid pid) {
    if (pid > 1 && pid != table_.selfPid()) signals_.send(pid, SIGKILL);
}

std::string DesktopApplications::scopeOf(Pid pid) const {
    std::string text;
    const std::string path = table_.options().procRoot + "/" + std::to_string(pid) + "/cgroup";
    if (pid <= 0 || !procfs::readFile(path, text, 1 << 16)) return {};
    return procfs::unifiedCgroupPath(text);
}

std::string DesktopApplications::executableName(Pid pid) const {
    if (const auto path = table_.executablePath(pid); path && !path->empty()) {
        // Cut at the first NUL before the last component is taken, so a slash after it cannot
        // change the name.
        return decodeUtf8Lossy(lastPathComponent(path->substr(0, path->find('\0'))));
    }
    const std::string name = table_.shortName(pid);
    return decodeUtf8Lossy(name.substr(0, name.find('\0')));
}

std::optional<RunningApplication> DesktopApplications::application(Pid pid) const {
    if (!isApplication(pid)) return std::nullopt;
    const std::string executable = executableName(pid);
    std::optional<DesktopEntry> entry;
    for (const std::string& id : DesktopEntryIndex::idsOfScope(scopeOf(pid))) {
        // The assignment is intended: the first id with an entry wins and ends the search.
        if ((entry = entries_.byId(id))) break;
    }
    // Matching by executable is the second choice, tried only when the scope named no known entry.
    if (!entry && !executable.empty()) entry = entries_.byExecutable(executable);
    // The process may have exited while it was being named.
    if (!isApplication(pid)) return std::nullopt;

    RunningApplication app;
    app.pid = pid;
    if (entry) {
        app.name = entry->name;
        app.bundlePath = entry->path;
        // Set only when an entry was found; an application named from its executable gets no
        // identifier here.
        app.bundleIdentifier = entry->id;
        // Icons are looked up by theme name only; a path or anything else is not followed.
        if (entry->icon.find('/') == std::string::npos) app.iconName = entry->icon;
        app.activationPolicy = entry->noDisplay ? ActivationPolicy::accessory : ActivationPolicy::regular;
    } else {
        // Without an entry nothing shows it as an app with windows.
        app.name = executable;
        if (const auto path = table_.executablePath(pid)) app.bundlePath = decodeUtf8Lossy(*path);
        app.activationPolicy = ActivationPolicy::accessory;
    }
    return app;
}

std::optional<RunningApplication> DesktopApplications::windowOwner(Pid pid) const {
    // The window may belong to a child process, so the leader of its application is tried first.
    if (const Pid leader = table_.applicationLeader(pid); leader > 1) {
        if (auto app = application(leader)) {
            // Its window is in front, whatever its entry says.
            app->activationPolicy = ActivationPolicy::regular;
            return app;
        }
    }
    // No application was found, so a readable process is described by pid and name alone, without
    // path, icon or identifier.
    if (table_.access(pid) != ProcessAccess::readable) return std::nullopt;
    RunningApplication app;
    app.pid = pid;
    app.name = executableName(pid);
    return app;
}

std::optional<RunningApplication> DesktopApplications::frontmostApplication() const {
    if (!display_) return std::nullopt;
    const auto pid = display_->activePid();
    return pid ? windowOwner(*pid) : std::nullopt;
}

std::unique_ptr<WorkspaceSubscription> DesktopApplications::subscribeActivations(
    std::function<void(const RunningApplication&)> onActivate) {
    if (!display_ || !onActivate) return nullptr;
    // The callback captures this object, so the subscription must not outlive it. A window whose
    // owner cannot be described is skipped without a call.
    auto watch = display_->watch([this, onActivate = std::move(onActivate)](Pid pid) {
        if (const auto app = windowOwner(pid)) onActivate(*app);
    });
    if (!watch) return nullptr;
    return std::make_unique<ActivationWatch>(std::move(watch));
}

}  // namespace halvex
