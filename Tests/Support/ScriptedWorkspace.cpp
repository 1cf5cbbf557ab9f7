/*
 * Keeps a scripted set of running applications in memory and plays activations to subscribers.
 * Setters and queries share one mutex, which is not recursive, so a method that calls another
 * locking one must not hold it. An activation goes from the front pid through the application
 * lookup to the callbacks, and stops before them when the activation source is off.
 */
#include "Support/ScriptedWorkspace.h"

namespace halvex::test {

// Holds a plain reference to the workspace, so it must be destroyed first; its destructor takes
// the mutex, so it must not run while that is held.
class ScriptedWorkspace::Subscription final : public WorkspaceSubscription {
public:
    Subscription(ScriptedWorkspace& workspace, int id) : workspace_(workspace), id_(id) {}
    ~Subscription() override {
        std::lock_guard lock(workspace_.mutex_);
        workspace_.subscribers_->erase(id_);
    }

private:
    ScriptedWorkspace& workspace_;
    int id_;
};

void ScriptedWorkspace::add(RunningApplication application) {
    std::lock_guard lock(mutex_);
    applications_[application.pid] = std::move(application);
}

void ScriptedWorkspace::addApp(Pid pid, std::string name) {
    RunningApplication application;
    application.pid = pid;
    application.name = std::move(name);
    add(std::move(application));
}

// `frontmost_` stays as it is: after the front pid is removed, `frontmostApplication` answers with
// a bare pid.
void ScriptedWorkspace::remove(Pid pid) {
    std::lock_guard lock(mutex_);
    applications_.erase(pid);
}

void ScriptedWorkspace::setFrontmost(std::optional<Pid> pid) {
    std::lock_guard lock(mutex_);
    frontmost_ = pid;
}

void ScriptedWorkspace::setActivationSource(bool available) {
    std::lock_guard lock(mutex_);
    activationSource_ = available;
}

void ScriptedWorkspace::activate(std::optional<Pid> pid) {
    setFrontmost(pid);
    // Empty with no front pid or with the source off, and then nobody is told.
    const auto app = frontmostApplication();
    if (!app) return;
    Subscribers subscribers;
    {
        std::lock_guard lock(mutex_);
        // Copied so that the callbacks run without the mutex: one may query the workspace or drop
        // its subscription, which would deadlock under the lock.
        subscribers = *subscribers_;
    }
    for (const auto& [id, onActivate] : subscribers) onActivate(*app);
}

bool ScriptedWorkspace::isApplication(Pid pid) const {
    std::lock_guard lock(mutex_);
    return applications_.contains(pid);
}

void ScriptedWorkspace::terminate(Pid pid) {
    std::lock_guard lock(mutex_);
    // Only recorded: the application stays listed until `remove`.
    terminations_.emplace_back(pid, false);
}

void ScriptedWorkspace::forceTerminate(Pid pid) {
    std::lock_guard lock(mutex_);
    terminations_.emplace_back(pid, true);
}

std::optional<RunningApplication> ScriptedWorkspace::application(Pid pid) const {
    std::lock_guard lock(mutex_);
    const auto found = applications_.find(pid);
    if (found == applications_.end()) return std::nullopt;
    return found->second;
}

std::optional<RunningApplication> ScriptedWorkspace::frontmostApplication() const {
    std::lock_guard lock(mutex_);
    if (!frontmost_ || !activationSource_) return std::nullopt;
    const auto found = applications_.find(*frontmost_);
    if (found != applications_.end()) return found->second;
    // A window in front whose process is no listed app still names its pid.
    RunningApplication window;
    window.pid = *frontmost_;
    return window;
}

std::unique_ptr<WorkspaceSubscription> ScriptedWorkspace::subscribeActivations(
    std::function<void(const RunningApplication&)> onActivate) {
    std::lock_guard lock(mutex_);
    if (!activationSource_) return nullptr;
    // Ids are not reused, so erasing an old one cannot hit a newer subscriber.
    const int id = nextSubscriber_++;
    (*subscribers_)[id] = std::move(onActivate);
    return std::make_unique<Subscription>(*this, id);
}

int ScriptedWorkspace::subscriberCount() const {
    std::lock_guard lock(mutex_);
    return int(subscribers_->size());
}

std::vector<std::pair<Pid, bool>> ScriptedWorkspace::terminations() const {
    std::lock_guard lock(mutex_);
    return terminations_;
}

}  // namespace halvex::test
