#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// Whether an application shows itself like an ordinary app (a window, a Dock icon) or
/// runs in the background or in the menu bar only.
enum class ActivationPolicy { regular, accessory, prohibited };

/// One application the desktop runs, as the workspace describes it.
struct RunningApplication {
    Pid pid = 0;
    std::string name;              ///< the localized name; may be empty
    std::string bundlePath;        ///< where the application is installed; empty when unknown
    std::string bundleIdentifier;  ///< empty when the application has none
    std::string iconName;          ///< an icon theme name; never a command
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool operator==(const RunningApplication&) const = default;
};

/// Keeps an activation subscription alive; dropping it ends the subscription.
class WorkspaceSubscription {
public:
    virtual ~WorkspaceSubscription() = default;
};

/// The desktop's running applications: what the energy rows, the throttler and the
/// quitter read of them.
class RunningApplications {
public:
    virtual ~RunningApplications() = default;
    /// Whether `pid` is a running application the desktop launched (not one of its helpers).
    virtual bool isApplication(Pid pid) const = 0;
    /// Asks the application to quit; it may decline. The outcome is not reported.
    virtual void terminate(Pid pid) = 0;
    /// Ends the application at once. The outcome is not reported.
    virtual void forceTerminate(Pid pid) = 0;

    /// The running application whose first process is `pid`, if any.
    virtual std::optional<RunningApplication> application(Pid pid) const {
        (void)pid;
        return std::nullopt;
    }
    /// The application in front, when the desktop can tell.
    virtual std::optional<RunningApplication> frontmostApplication() const { return std::nullopt; }
    /// Calls `onActivate` (on a thread of the workspace's choosing) whenever another
    /// application comes to the front. The subscription lasts as long as the token.
    virtual std::unique_ptr<WorkspaceSubscription> subscribeActivations(
        std::function<void(const RunningApplication&)> onActivate) {
        (void)onActivate;
        return nullptr;
    }

    /// The applications of the user's desktop session.
    static RunningApplications& system();
};

}  // namespace halvex
