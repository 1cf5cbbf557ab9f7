#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "HalvexCore/Battery/BatterySnapshot.h"
#include "HalvexCore/Engine/CalibrationPhase.h"
#include "HalvexCore/Engine/ChargePolicy.h"
#include "HalvexCore/Engine/EngineEvent.h"
#include "HalvexCore/Engine/EngineState.h"
#include "HalvexCore/Hardware/ChargeHardware.h"
#include "Platform/Clock.h"
#include "Platform/Date.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/SerialQueue.h"
#include "Platform/UserDefaults.h"

namespace halvex {

/// The state machine that keeps the battery where the user's policy wants it: the
/// limit with drift and heat protection, full charges, forced discharges and
/// calibration. Every operation only submits work to the engine's serial queue
/// and returns at once; nothing throws. States and events reach the main queue in
/// the order the engine produces them.
class ChargeEngine {
public:
    using StateCallback = std::function<void(const EngineState&)>;
    using EventCallback = std::function<void(const EngineEvent&)>;

    /// Where the engine runs and whence it takes time and preferences.
    struct Environment {
        /// A serial queue, only for the engine (see `makeQueue`).
        std::shared_ptr<DispatchQueue> queue;
        /// Where the callbacks run.
        std::shared_ptr<MainQueue> mainQueue;
        std::shared_ptr<Clock> clock;
        /// Waits of the adapter-cut checks and releases.
        std::shared_ptr<Sleeper> sleeper;
        /// Holds "lastCalibrationDate"; must outlive the engine.
        UserDefaults* defaults = nullptr;
    };

    /// The user-defaults key of the time the last calibration finished.
    static constexpr char lastCalibrationDateKey[] = "lastCalibrationDate";

    /// A serial queue labelled "com.halvex.engine".
    static std::shared_ptr<SerialQueue> makeQueue(std::shared_ptr<Clock> clock = SystemClock::shared());

    /// Loads the last calibration date; runs no tick and touches no hardware.
    /// Throws std::invalid_argument when a part of the environment is missing.
    ChargeEngine(std::shared_ptr<ChargeHardware> hardware, ChargePolicy policy, Environment environment);
    /// Waits for the work already submitted.
    ~ChargeEngine();
    ChargeEngine(const ChargeEngine&) = delete;
    ChargeEngine& operator=(const ChargeEngine&) = delete;

    /// Called on the main queue with a copy of each published state.
    void setOnStateChange(StateCallback callback);
    /// Called on the main queue for each event.
    void setOnEvent(EventCallback callback);

    /// Runs one tick with the snapshot.
    void update(const BatterySnapshot& snapshot);
    /// Replaces the policy; the hardware follows at the next tick.
    void setPolicy(const ChargePolicy& policy);
    /// Forgets what was applied and evaluates the latest snapshot at once. Of several
    /// reasserts waiting on the queue only the last runs: it comes after everything the
    /// others came after, and does their work.
    void reassert();
    /// Calls `callback` on the engine queue with a copy of the state.
    void currentState(StateCallback callback);

    /// Charges to full for at most max(minutes, 5) minutes.
    void startTopUp(std::int64_t minutes);
    void stopTopUp();
    /// Discharges on the adapter to `target` percent (5...99, not below the floor
    /// unless `allowBelowFloor`).
    void startDischarge(int target, bool allowBelowFloor);
    /// Ends a running discharge; `reason` becomes the finished event's text.
    void stopDischarge(std::string reason);
    /// Charges to full, holds an hour, discharges to 10 % and restores the limit.
    void startCalibration();
    void stopCalibration();
    /// For the application's end: stops the engine (work still queued, and work submitted
    /// later, does nothing) and ends a running full charge, discharge or calibration with the
    /// saved policy's limit applied, so that the hardware keeps the user's limit once the
    /// application is gone. Only where a session runs, or the operation in flight is
    /// beginning one, does it wait for the engine's queue; true when it ended a session,
    /// whose adapter cut is left for the caller to release after this. With `seconds`, the
    /// wait for the queue to get to the session is no longer than that: work in flight that
    /// holds the queue past it (a wait that the end does not cut short) is not waited for,
    /// and the session is then left as it is (false).
    bool endSessionForQuit(std::optional<double> seconds = std::nullopt);
    /// The application's end has begun (`endSessionForQuit`): the operation in flight stops
    /// waiting for the hardware to show a change, which the end hands back itself.
    bool ending() const;
    /// Prepares the hardware for system sleep.
    void handleWillSleep();
    /// Re-applies the policy after wake.
    void handleDidWake();

private:
    struct Callbacks;

    // Operations, on the queue.
    void submit(std::function<void()> work);
    void changePolicy(const ChargePolicy& policy);
    void reassertNow();

    // The tick and its limit policy.
    void handle(const BatterySnapshot& snapshot);
    void checkLimitReached();
    void applyNormalPolicy();
    void clearDisabledLimit(Date now);
    int evaluateDrift(int target);
    void applyLimitValue(int limit, Date now);
    void applyInhibit(int target, Date now);
    bool nativeFloorApplies(int upperLimit) const;

    // Heat protection.
    void handleHeat();
    bool heatHoldIsDue(Date now) const;
    bool applyHeatPause();
    int heatPauseCapTarget() const;
    void resumeFromHeat();

    // Sessions.
    bool sessionRunning() const;
    /// Whether a session may begin: false once the engine is ending; otherwise the
    /// engine's end waits for the operation that begins it.
    bool claimSession();
    /// Puts the saved policy back; the failure's text when its limit could not be applied.
    std::optional<std::string> restoreSavedPolicy();
    /// The end every session shares: session fields cleared, mode normal, saved policy
    /// restored; the failure's text when its limit could not be applied.
    std::optional<std::string> endSession();
    void beginTopUp(std::int64_t minutes);
    void stepTopUp();
    void finishTopUp();
    void beginDischarge(int target, bool allowBelowFloor);
    void stepDischarge();
    void finishDischarge(const std::string& reason);
    void clearDischarge();
    void beginCalibration();
    void stepCalibration();
    void enterCalibrationPhase(CalibrationPhase phase, double seconds, std::optional<int> target);
    void finishCalibration();
    void cancelCalibrationInternal(const std::string& reason);
    void clearCalibration();
    void willSleep();
    void didWake();

    // The adapter cut.
    void cutAdapter();
    void releaseAdapterCutIgnoringErrors();
    /// Releases a cut the daemon still reports while no discharge or calibration runs.
    void releaseLeftoverCut();
    bool releaseAdapterCutWithRetries();
    void verifyAdapterCut(bool cut);

    // Shared steps.
    Date now() const { return clock_->now(); }
    /// A snapshot has arrived since creation.
    bool hasSnapshot() const { return snapshot_.timestamp > Date::distantPast(); }
    /// Makes the next evaluation apply again: forgets the applied limit and when it was last
    /// re-asserted, but keeps the inhibit decision.
    void forgetApplied();
    void clearLastError();
    void publish();
    void emit(EngineEvent event);
    void fail(const std::string& message);
    void noteError(const std::string& text);

    std::shared_ptr<ChargeHardware> hardware_;
    std::shared_ptr<DispatchQueue> queue_;
    std::shared_ptr<MainQueue> mainQueue_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<Sleeper> sleeper_;
    UserDefaults* defaults_;
    std::shared_ptr<Callbacks> callbacks_;
    /// Counts the reasserts asked for; one that finds a later one asked for is skipped.
    std::atomic<std::uint64_t> reassertsAsked_ = 0;
    /// Guards the two fields below, which the engine's end reads without its queue.
    mutable std::mutex quitLock_;
    /// The application is ending: work on the queue does nothing.
    bool quitting_ = false;
    /// A session runs, or the operation in flight has begun one.
    bool sessionClaimed_ = false;

    // Everything below is read and written on the queue only.
    ChargePolicy policy_;
    EngineState state_;
    BatterySnapshot snapshot_;
    Date lastReassert_ = Date::distantPast();
    Date lastStatusQuery_ = Date::distantPast();
    Date lastApplyAttempt_ = Date::distantPast();
    std::optional<int> lastAppliedUpper_;
    std::optional<bool> lastInhibitState_;
    bool heatPaused_ = false;
    std::optional<Date> heatPauseAppliedAt_;
    std::optional<int> heatPauseCap_;
    std::optional<bool> heatPausePowerState_;
    std::optional<Date> topUpDeadline_;
    std::optional<ChargePolicy> savedPolicy_;
    std::optional<int> dischargeTarget_;
    std::optional<Date> dischargeStartedAt_;
    std::optional<Date> dischargeDeadline_;
    std::optional<CalibrationPhase> calibrationPhase_;
    std::optional<Date> calibrationDeadline_;
    std::optional<Date> calibrationStartedAt_;
    bool adapterCutArmed_ = false;
    /// When the engine last cut the adapter: a reading taken before says nothing about the cut.
    Date adapterCutMadeAt_ = Date::distantPast();
    std::optional<std::string> lastErrorMessage_;
    bool lastPowerState_ = false;
    bool didReachLimit_ = false;
    bool sailingHolding_ = false;
    bool pendingClear_ = false;
};

}  // namespace halvex
