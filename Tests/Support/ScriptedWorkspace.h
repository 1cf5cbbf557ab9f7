#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Process/RunningApplications.h"

namespace halvex::test {

/// A workspace whose running applications and app in front a test writes down.
/// Activations reach subscribers on the thread that calls `activate`. Thread-safe.
class ScriptedWorkspace final : public RunningApplications {
public:
    /// Adds or replaces an application.
    void add(RunningApplication application);
    /// Adds a regular application with only a pid and a name.
    void addApp(Pid pid, std::string name);
    void remove(Pid pid);
    /// Brings `pid` to the front (nothing: no app in front) and tells every subscriber.
    void activate(std::optional<Pid> pid);
    /// Changes the app in front without telling anyone.
    void setFrontmost(std::optional<Pid> pid);
    /// Whether activations can be followed at all (false: a desktop without a display).
    void setActivationSource(bool available);

    bool isApplication(Pid pid) const override;
    void terminate(Pid pid) override;
    void forceTerminate(Pid pid) override;
    std::optional<RunningApplication> application(Pid pid) const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    std::unique_ptr<WorkspaceSubscription> subscribeActivations(
        std::function<void(const RunningApplication&)> onActivate) override;

    /// Subscriptions alive now.
    int subscriberCount() const;
    /// Every terminate (false) and force-terminate (true), in order.
    std::vector<std::pair<Pid, bool>> terminations() const;

private:
    class Subscription;
    using Subscribers = std::map<int, std::function<void(const RunningApplication&)>>;

    mutable std::mutex mutex_;
    std::map<Pid, RunningApplication> applications_;
    std::optional<Pid> frontmost_;
    bool activationSource_ = true;
    std::shared_ptr<Subscribers> subscribers_ = std::make_shared<Subscribers>();
    int nextSubscriber_ = 0;
    std::vector<std::pair<Pid, bool>> terminations_;
};

}  // namespace halvex::test
