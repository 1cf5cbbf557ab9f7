#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Halvex/Processes/ActiveLimit.h"
#include "Halvex/Processes/LimitEngine.h"
#include "Halvex/Processes/ProcessRule.h"
#include "Halvex/Processes/ProcessSignalGate.h"
#include "Halvex/Processes/RefusedRule.h"
#include "Halvex/Processes/ThrottleRecovery.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Process/RunningApplications.h"

namespace halvex {

/// Owns every process limit of the application: the published list of live
/// limits, manual limits set on one process, the limits the user's rules make,
/// the duty-cycle engine that enforces them, and the record that lets the next
/// launch undo them after a crash. Used on the main thread only.
class ProcessThrottler {
public:
    /// One limit as the engine sees it; the engine is reconfigured only when
    /// the list of these changes, never for live figures.
    struct Signature {
        std::string id;
        std::vector<Pid> roots;
        ThrottleSpec spec;
        bool operator==(const Signature&) const = default;
    };

    /// What the throttler works through.
    struct Environment {
        const ProcessTable& table;
        ProcessSignals& signals;  ///< the raw delivery behind the signalling gate
        ProcessControl& control;
        RunningApplications& workspace;
        UserDefaults& defaults;
        MainQueue& main;  ///< where reports and activations are handled
        std::unique_ptr<LimitEngine> engine;
        std::string bootId;
        /// Whether processes put into the background band can be taken out of it again
        /// from here; without it efficiency limits are refused.
        bool bandAvailable = true;
    };

    using Observer = std::function<void(const std::vector<ActiveLimit>&)>;

    /// The application's throttler: the real system, the standard defaults and a
    /// real engine, handling its events on `main`.
    explicit ProcessThrottler(MainQueue& main);
    /// Undoes what an earlier run left behind, then follows the engine's reports
    /// and the app in front.
    explicit ProcessThrottler(Environment environment);
    /// Stops following the app in front; the engine continues and unbands its
    /// processes as it goes, but the recovery record stays unless an empty list
    /// was committed first.
    ~ProcessThrottler();
    ProcessThrottler(const ProcessThrottler&) = delete;
    ProcessThrottler& operator=(const ProcessThrottler&) = delete;

    /// The live limits: manual ones first, newest first, then the rules' in rule order.
    const std::vector<ActiveLimit>& limits() const { return limits_; }
    /// Calls `observer` with the new list each time it is published; returns a
    /// number for `removeObserver`.
    int addObserver(Observer observer);
    void removeObserver(int id);

    /// Sets or replaces the manual limit of `pid`, shown as `name`. Throws
    /// ThrottleError when the process may not be limited, or when the limit is an
    /// efficiency limit and the band is unavailable; nothing changes then. With
    /// `started` (µs since 1970) the pid must still name the process that started
    /// then: a later process under a reused pid counts as the one that is gone.
    void apply(Pid pid, const std::string& name, const ThrottleSpec& spec, std::uint64_t started = 0);
    /// Drops the manual limit of `pid`, if any.
    void release(Pid pid);
    /// Drops the limit with the id `id`, manual or a rule's.
    void release(const std::string& id);
    /// Rebuilds the rules' limits from `rules`; manual limits stay. Efficiency rules make
    /// no limit while the band is unavailable: they are listed as refused instead.
    void enforce(const std::vector<ProcessRule>& rules, bool onBattery);
    /// The rules of the last check that apply now but cannot be enforced here, in
    /// rule order; a change is announced to the observers of the limits.
    const std::vector<RefusedRule>& refusedRules() const { return refused_; }
    /// Whether processes put into the background band can be taken out again from here.
    bool bandAvailable() const { return bandAvailable_; }
    /// The limit that covers `pid`, if any.
    std::optional<ActiveLimit> limit(Pid pid) const;
    /// Publishes `list` and reconfigures the engine when its limits changed.
    /// An empty list drops every limit and continues every process.
    void commit(std::vector<ActiveLimit> list);

    /// Whether an app in front can be known at all; without it a pause could
    /// never lift, so pause limits are refused and "full speed in front" never lifts.
    bool hasFrontmostSource() const { return activation_ != nullptr; }

    /// The engine group of a limit.
    static CapEngineGroup group(const ActiveLimit& limit);
    static std::vector<Signature> signatures(const std::vector<ActiveLimit>& list);

private:
    /// Folds one engine report into the published figures.
    void absorb(const CapEngineReport& report);
    /// Writes the recovery record when the set of pids changed.
    void persist();
    /// Whether `pid` is a running app with the regular activation policy that could come to the front.
    bool isFrontableApp(Pid pid) const;
    /// The name rules and protection compare; "" when the process gives none.
    std::string executableName(Pid pid) const;
    /// Whether every root of a limit has gone (or been replaced by a newer process).
    bool rootsGone(const ActiveLimit& limit) const;
    /// Records the start time of each new root, for recovery and the "gone" test.
    void rememberRoots(const std::vector<ActiveLimit>& list);
    void publish(std::vector<ActiveLimit> list);

    const ProcessTable& table_;
    RunningApplications& workspace_;
    MainQueue& main_;
    ProcessSignalGate gate_;
    ThrottleRecovery recovery_;
    std::vector<ActiveLimit> limits_;
    std::vector<RefusedRule> refused_;
    std::unique_ptr<LimitEngine> engine_;
    std::map<Pid, std::string> owners_;
    std::set<Pid> persisted_;
    std::unique_ptr<WorkspaceSubscription> activation_;
    std::map<Pid, std::uint64_t> rootStarts_;
    std::map<int, Observer> observers_;
    int nextObserver_ = 0;
    /// Cleared on destruction, so that work handed to the main queue finds the throttler gone.
    std::shared_ptr<ProcessThrottler*> alive_;
    bool bandAvailable_;
};

}  // namespace halvex
