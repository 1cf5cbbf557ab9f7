#pragma once

#include <functional>
#include <optional>

#include "Halvex/Model/Published.h"
#include "Halvex/Model/UpdateCheck.h"
#include "Halvex/Model/UpdateInfo.h"
#include "Platform/Date.h"

namespace halvex {

/// The updater as the model and the dashboard use it: its published state, its
/// automatic-check switch and schedule, the check and the install. Main thread only.
class AutomaticUpdates {
public:
    virtual ~AutomaticUpdates() = default;

    /// The newer build found; none when there is none.
    Published<std::optional<UpdateInfo>> available;
    Published<UpdatePhase> phase;
    /// A check runs.
    Published<bool> isChecking{false};
    /// When the last successful check ended.
    Published<std::optional<Date>> lastCheck;
    /// The run of failed checks; cleared by a successful check.
    Published<std::optional<UpdateCheckFailure>> lastFailure;
    /// When the planned automatic check runs; none when no check is planned.
    Published<std::optional<Date>> nextCheck;
    /// The user put away the notice that checks keep failing; a successful check clears it.
    Published<bool> staleNoticeDismissed{false};

    virtual bool automatic() const = 0;
    /// After `start()`, a change plans the next automatic check anew (none while off).
    virtual void setAutomatic(bool on) = 0;
    /// Acts only on its first call: begins watching for wake-ups and the network, and
    /// plans the first automatic check.
    virtual void start() = 0;
    /// Checks the update service; a check already running is joined instead of a
    /// second one started. `completion` runs on the main thread with the outcome.
    virtual void check(bool userInitiated, std::function<void(const UpdateCheckResult&)> completion) = 0;
    /// Downloads, verifies and installs `available` and relaunches; does nothing
    /// without an offered update or while a download or install runs.
    virtual void install() = 0;
};

/// Stands in for the updater until it exists: it keeps the switch and offers
/// nothing. A check without a usable signing key is unavailable; with one, it
/// fails, since this build has no update service to ask.
class PlaceholderUpdater final : public AutomaticUpdates {
public:
    static constexpr char noServiceText[] = "This build has no update service to check.";

    /// `hasSigningKey` tells whether the bundle carries a usable signing key; by
    /// default the running bundle is asked.
    explicit PlaceholderUpdater(std::function<bool()> hasSigningKey = {});

    bool automatic() const override { return automatic_; }
    void setAutomatic(bool on) override { automatic_ = on; }
    void start() override { started_ = true; }
    void check(bool userInitiated, std::function<void(const UpdateCheckResult&)> completion) override;
    void install() override {}
    bool started() const { return started_; }

private:
    std::function<bool()> hasSigningKey_;
    bool automatic_ = true;
    bool started_ = false;
};

}  // namespace halvex
