#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Process/DesktopEntryIndex.h"
#include "Platform/Process/ProcFsProcessTable.h"
#include "Platform/Process/ProcessSignals.h"
#include "Platform/Process/RunningApplications.h"
#include "Platform/Process/X11ActiveWindow.h"

namespace halvex {

/// Applications of a Linux desktop: the first process of each application
/// scope the session manager starts an app in, named from its desktop entry.
/// Asking one to quit is SIGTERM, ending it SIGKILL.
///
/// The app in front comes from an X11 display's active window; without a
/// display (or in a Wayland session) no app is ever in front.
class DesktopApplications final : public RunningApplications {
public:
    /// Where entries and the app in front come from.
    struct Options {
        std::vector<std::string> dataFolders;  ///< XDG data folders, in priority order
        std::string language;                  ///< for localized names
        std::string display;                   ///< an X11 display name; "" for none
        /// This session's: the XDG environment and $DISPLAY outside Wayland.
        static Options session();
    };

    DesktopApplications(const ProcFsProcessTable& table, ProcessSignals& signals);
    DesktopApplications(const ProcFsProcessTable& table, ProcessSignals& signals, const Options& options);
    ~DesktopApplications() override;

    bool isApplication(Pid pid) const override;
    void terminate(Pid pid) override;
    void forceTerminate(Pid pid) override;
    std::optional<RunningApplication> application(Pid pid) const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    std::unique_ptr<WorkspaceSubscription> subscribeActivations(
        std::function<void(const RunningApplication&)> onActivate) override;

    /// Whether an app in front can be known here at all.
    bool hasFrontmostSource() const { return display_ != nullptr; }

private:
    /// The cgroup path of the process, or "".
    std::string scopeOf(Pid pid) const;
    /// The application whose window `pid` owns: its scope's app, else the process itself.
    std::optional<RunningApplication> windowOwner(Pid pid) const;
    /// The executable name rules compare: the last path component, else the short name.
    std::string executableName(Pid pid) const;

    const ProcFsProcessTable& table_;
    ProcessSignals& signals_;
    DesktopEntryIndex entries_;
    std::unique_ptr<X11ActiveWindow> display_;
};

}  // namespace halvex
