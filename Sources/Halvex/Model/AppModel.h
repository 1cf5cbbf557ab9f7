#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Halvex/Diagnostics/DiagnosticsSource.h"
#include "Halvex/Energy/EnergySampling.h"
#include "Halvex/Energy/ProcessSort.h"
#include "Halvex/Energy/ProcessUsage.h"
#include "Halvex/HelperSetup/HelperInstallError.h"
#include "Halvex/HelperSetup/HelperState.h"
#include "Halvex/HelperSetup/InstallOffer.h"
#include "Halvex/MenuBar/MenuBarReading.h"
#include "Halvex/Model/AutomaticUpdates.h"
#include "Halvex/Model/ModelHardware.h"
#include "Halvex/Model/ModelServices.h"
#include "Halvex/Model/NotificationManager.h"
#include "Halvex/Model/Published.h"
#include "Halvex/Processes/ProcessInfoReader.h"
#include "Halvex/Settings/AppSettings.h"
#include "HalvexCore/Battery/BatterySnapshot.h"
#include "HalvexCore/Engine/ChargeEngine.h"
#include "HalvexCore/Engine/EngineState.h"
#include "HalvexCore/Hardware/ChargeBackendKind.h"
#include "HalvexCore/Hardware/SMCKeyReport.h"
#include "HalvexCore/HelperProtocol/HelperProbe.h"
#include "HalvexCore/HelperProtocol/HelperStatus.h"
#include "HalvexCore/MCL/MCLStatus.h"
#include "Platform/Calendar.h"
#include "Platform/Clock.h"
#include "Platform/Desktop/AlertPresenter.h"
#include "Platform/Desktop/Pasteboard.h"
#include "Platform/Desktop/SystemEvents.h"
#include "Platform/Dispatch/CoalescedWork.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/TimerSource.h"
#include "Platform/LoginItems/BackgroundApproval.h"
#include "Platform/LoginItems/LoginItemService.h"
#include "Platform/UserDefaults.h"

namespace halvex {

/// The application's hub: owns every service, publishes the state the interface
/// reads, drives the system with a 2 s tick and a 0.5 s power timer, turns charge-
/// engine events into texts and notifications, and releases the hardware at the end.
///
/// Used on the main queue's thread; hardware and daemon work runs on its work queue,
/// battery reads on its power queue. Made once with `create` and kept for the run.
class AppModel : public std::enable_shared_from_this<AppModel> {
public:
    /// Everything the model works with; each part is required unless said otherwise.
    struct Services {
        std::shared_ptr<Clock> clock;
        std::shared_ptr<Sleeper> sleeper;
        std::shared_ptr<MainQueue> mainQueue;
        /// "com.halvex.model": hardware and daemon work.
        std::shared_ptr<DispatchQueue> workQueue;
        /// "com.halvex.power": battery reads only.
        std::shared_ptr<DispatchQueue> powerQueue;
        /// "com.halvex.engine": the charge engine's own queue.
        std::shared_ptr<DispatchQueue> engineQueue;
        std::shared_ptr<ModelHardware> hardware;
        /// One battery reading over the model's own connection; runs on the power queue.
        std::function<BatterySnapshot()> readBattery;
        /// The policy of a first run (nothing stored yet).
        std::function<ChargePolicy()> initialPolicy;
        /// Holds the settings and the engine's calibration date; must outlive the model.
        UserDefaults* defaults = nullptr;
        std::shared_ptr<BatteryHistory> history;
        std::shared_ptr<ProcessLimits> throttler;
        /// The per-process energy sampler the dashboard starts and stops.
        std::shared_ptr<EnergySampling> energy;
        /// The energy screen's sort, for the process report.
        std::function<ProcessSort()> energySort;
        /// Details and short names of processes, for the process report.
        std::function<ProcessInfoReader::Details(Pid)> processDetails;
        std::function<std::string(Pid)> processShortName;
        std::shared_ptr<AutomaticUpdates> updater;
        std::shared_ptr<PowerAssertionControl> assertions;
        std::shared_ptr<UserNotificationCenter> notificationCenter;
        std::shared_ptr<LoginItemService> loginItem;
        std::shared_ptr<BackgroundApproval> approval;
        std::shared_ptr<AlertPresenter> alerts;
        std::shared_ptr<Pasteboard> pasteboard;
        std::shared_ptr<SystemEvents> events;
        std::shared_ptr<Calendar> calendar;
        /// The system log's plain call.
        std::function<void(const std::string&)> systemLog;
        /// Where work runs that may block for long and must not hold the work queue: the
        /// administrator scripts (they wait for a password), the folder check of the install
        /// offer and the slow part of the diagnostics; optional, the process-wide concurrent
        /// queue when absent.
        std::shared_ptr<DispatchQueue> installQueue;
        /// What the diagnostics report reads of the machine; optional, without it a
        /// refresh publishes only what the model knows.
        std::shared_ptr<DiagnosticsSource> diagnosticsSource;
    };

    /// The tick's cadence and the power timer's.
    static constexpr double tickInterval = 2.0;
    static constexpr double powerInterval = 0.5;
    /// Automated Low Power Mode attempts are at least this far apart.
    static constexpr double lowPowerRetryGap = 30.0;
    /// How long the end waits for the daemon's replies to what it hands back. A daemon that
    /// answers takes far less; one that does not still gets every request, in order, and
    /// carries them out once it answers again.
    static constexpr double quitReplyWait = 0.5;
    /// How long the end waits for the charge engine to get to the session it ends, by the
    /// end's own clock. Its work in flight has had its replies cut to `quitReplyWait` by
    /// then; work that still holds it (a wait the end cannot cut short) is not waited for,
    /// and the session's limit is then not put back.
    static constexpr double quitEngineWait = 1.0;
    /// An installed but silent daemon counts as starting for this long.
    static constexpr double helperGracePeriod = 15.0;
    /// The settings are written at most once in this many seconds: a burst of changes (a
    /// thousand links, a slider dragged) costs one write, of the last value.
    static constexpr double settingsSaveInterval = 1.0;

    static constexpr char needsHelperText[] =
        "This operation needs the Halvex helper. Install it from Settings.";

    /// Creates the model and its services; starts nothing. Throws std::invalid_argument
    /// when a required service is missing.
    static std::shared_ptr<AppModel> create(Services services);
    ~AppModel();
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // Published state.
    Published<BatterySnapshot> snapshot;
    Published<EngineState> engineState;
    Published<AppSettings> settings;
    Published<ChargeBackendKind> backend{ChargeBackendKind::none};
    Published<bool> helperAvailable{false};
    Published<std::optional<HelperStatus>> helperStatus;
    Published<MCLStatus> mclStatus;
    Published<std::optional<std::string>> errorMessage;
    Published<std::optional<std::string>> statusMessage;
    Published<bool> installingHelper{false};
    Published<bool> helperNeedsApproval{false};
    Published<HelperProbe> helperProbe{HelperProbe::missingSocket()};
    Published<bool> helperFilesInstalled{false};
    Published<std::optional<std::string>> lastInstallFailure;
    /// Whether the bundle's scripts are offered, as the last folder check found it; absent
    /// until the first check has ended. Checked off the main thread (see refreshInstallOffer).
    Published<std::optional<InstallOffer>> installOffer;
    Published<std::vector<SMCKeyReport>> keyReports;
    Published<std::string> diagnostics;
    Published<std::string> lastEventText;

    // Services.
    ChargeEngine& engine() { return *engine_; }
    ModelHardware& hardware() { return *services_.hardware; }
    ProcessLimits& throttler() { return *services_.throttler; }
    AutomaticUpdates& updater() { return *services_.updater; }
    EnergySampling& energy() { return *services_.energy; }
    NotificationManager& notifications() { return notifications_; }
    const Services& services() const { return services_; }

    /// Starts the timers, the power-source observer and the updater; once.
    void start();
    /// Stops the model and hands back what it holds: a full charge, discharge or calibration
    /// still running is ended with the saved limit applied, then an adapter cut in force is
    /// released and sleep it disabled is enabled again, each bounded by its daemon call's
    /// time-out; a save of the settings still waiting is written. Nothing else is waited
    /// for: the wait for the daemon after an install ends, the engine's queued work is
    /// dropped, and daemon calls still in flight are interrupted. When it returns, no work
    /// of the model runs on the work queue.
    void shutdown();
    /// One battery read; with `requestFollowUpIfBusy`, one more after a read in flight.
    void refreshPowerSnapshot(bool requestFollowUpIfBusy);
    /// One battery read with a follow-up, then one tick at once.
    void refreshNow();
    /// Shows one charge-engine event: its status text and, when allowed, a notification.
    void handle(const EngineEvent& event);
    /// Ends the running full charge, discharge or calibration.
    void stopActiveSession();
    /// Runs `action` once the first hardware step has published the backend and the
    /// daemon's health: at once when it has, else then, in the order asked. For links, which
    /// can arrive with the launch, before anything was detected.
    void afterFirstHardwareStep(std::function<void()> action);
    /// Battery reads every 0.5 s instead of every 1 s (while the popover is open).
    void setFastPowerSampling(bool on) { fastPowerSampling_ = on; }
    bool fastPowerSampling() const { return fastPowerSampling_; }

    // Automations, run by the tick.
    void updateAssertions();
    void evaluateLowBatteryAlert();
    void evaluateLowPowerAutomation();
    void enforceProcessRules();
    /// The manual Low Power Mode switch; returns at once.
    void setLowPowerMode(bool on);

    // The daemon: health, installation, approval and upgrade.
    /// The daemon's health, derived anew on every call.
    HelperState helperState() const;
    /// The reachable daemon speaks a protocol older than 2.
    bool helperNeedsUpdate() const;
    /// The one action offered for the current state.
    void performHelperAction();
    /// The approval path, whatever the state: the model stops offering its own alert,
    /// watches for the approval on every tick, says what to do and opens the settings.
    void openApprovalSettings();
    /// Checks the bundle's folders again off the main thread and publishes the outcome in
    /// `installOffer`; returns at once. A view that shows the offer asks for it when it opens;
    /// the model asks for it itself whenever the daemon's state changes. A request made while
    /// a check runs is answered by one more check after it.
    void refreshInstallOffer();
    /// Checks the folders afresh (blocking) and, where the install is offered, puts the manual
    /// install command on the clipboard and says so; nothing when there is no command.
    void copyManualInstallCommand();
    /// Installs (or repairs) the daemon behind the administrator prompt, then waits for it;
    /// while the install is refused (checked afresh here), says so in `errorMessage` instead.
    void installHelper();
    /// Ends the daemon-dependent work and removes the daemon behind the administrator prompt.
    void uninstallHelper();
    /// Takes from the tick whether the daemon's job waits for background approval.
    void updateApprovalState(bool requiresApproval);
    /// Offers, once per run, to install the newer daemon (not while the install is refused).
    void evaluateHelperUpgrade();
    void promptForBackgroundApproval();
    /// Reconnects once background approval was granted.
    void finishSetupAfterApproval();
    /// Judges the outcome of an install.
    void installHelperCompletion();
    /// Polls the daemon on the work queue until it answers with protocol 2 or later
    /// (true) or `timeout` seconds have passed (false); `completion` runs on the main queue.
    void waitForHelper(double timeout, std::function<void(bool)> completion);
    bool approvalPromptShown() const { return approvalPromptShown_; }
    bool awaitingApproval() const { return awaitingApproval_; }
    bool outdatedPromptShown() const { return outdatedPromptShown_; }
    /// What an action that needs the daemon fails with now: where the daemon waits for
    /// background approval, what to turn on; otherwise that the daemon is to be installed.
    std::string helperNeededText() const;

    // Policy setters.
    void updatePolicy(const std::function<void(ChargePolicy&)>& change, bool persist);
    void setUpperLimit(int value);
    void setLimitEnabled(bool on);
    void setHeatProtection(bool on);
    void setSailing(bool on);
    void setLowerLimit(int value);
    void setHeatThreshold(double celsius);
    void setDischargeFloor(int value);
    void setAllowBelowFloor(bool on);
    void setAutoStopDischargeOnSleep(bool on);
    // Other settings.
    void setTopUpMinutes(int minutes);
    void setLowPowerThreshold(int value);
    void setLowBatteryAlertLevel(int value);
    void setLaunchAtLogin(bool on);
    /// Stores the whole settings value: at once, or (after a write within the last
    /// `settingsSaveInterval`) at the end of that interval, together with every change
    /// made until then. `shutdown` writes one still waiting.
    void saveSettings();
    /// Writes a save that still waits for its interval; nothing when none waits.
    void flushSettings();

    // Schedule editing.
    void addScheduleTask();
    void removeScheduleTask(const Uuid& id);
    void updateScheduleTask(const ScheduleTask& task);

    // Process rules.
    void addRule(const ProcessUsage& row, const ThrottleSpec& spec, bool onlyOnBattery);
    void updateRule(const ProcessRule& rule);
    void removeRule(const Uuid& id);

    // Derived values.
    int displayPercentage() const;
    int chargeTarget() const;
    /// The lowest upper limit offered: 80 on the native limit without the daemon, 20 otherwise.
    int minimumLimit() const;
    /// The limit is on but nothing holds it: the backend writes its keys through the daemon,
    /// the daemon is absent, and the hardware does not report the limit from an earlier run.
    bool limitNotInForce() const;
    std::optional<int> minutesToTarget() const;
    std::optional<double> batteryPercentPerHour(double watts) const;
    /// What the status item shows in the style `config`.
    MenuBarReading menuBarReading(const MenuBarConfig& config) const;

    // The diagnostics report.
    /// Gathers the report on the work queue, publishes it on the main queue, then
    /// calls `completion` there.
    void refreshDiagnostics(std::function<void()> completion = {});
    /// Refreshes, then puts the report on the clipboard.
    void copyDiagnostics();
    /// The model's block of the report.
    std::string buildDiagnostics(const BatterySnapshot& snapshot, const std::vector<SMCKeyReport>& reports,
                                 const MCLStatus& mcl) const;

    // Reports to the clipboard.
    void copyProcesses(const std::vector<ProcessUsage>& rows);
    void copyProcess(const ProcessUsage& row);

    // What tests and diagnostics read of the model's bookkeeping.
    std::int64_t ticks() const { return ticks_; }
    bool isRunning() const { return isRunning_; }
    bool sleepSettingApplied() const { return sleepSettingApplied_; }
    bool lowBatteryAlerted() const { return lowBatteryAlerted_; }
    bool lowPowerAppliedByApp() const { return lowPowerAppliedByApp_; }
    Date lastLowPowerAttempt() const { return lastLowPowerAttempt_; }
    Date helperGraceDeadline() const { return helperGraceDeadline_; }

    /// One cycle of the main loop (the tick timer calls it).
    void tick();
    /// The weekly schedule (the tick calls it every 10th tick).
    void runScheduler();

private:
    struct HardwareResults;

    explicit AppModel(Services services);
    void connectEngine();
    void installWorkspaceObservers();
    void installPowerSourceObserver();
    void hardwareStep(bool heartbeat, bool approvalCheck);
    void secondMainStep(const HardwareResults& results);
    void followDaemonSleepState();
    void switchSleep(bool disable);
    /// Nothing of the sleep switch is held any more (the daemon was removed or let go).
    void forgetSleepSwitch();
    void switchLowPowerAutomatically(bool on);
    void installFailed(const HelperInstallError& error);
    /// Publishes what a folder check found; `checkedSince`: the number of results published
    /// when it started, so that a check overtaken by a fresher one publishes nothing.
    void publishInstallOffer(InstallOffer offer, std::uint64_t checkedSince);
    /// Follows the daemon's state for the install offer: a change asks for a new check.
    void watchHelperStateForInstallOffer();
    void compareHelperStateForInstallOffer();
    /// The release step of `shutdown`: the adapter cut off where one is in force or
    /// `sessionEnded`, and sleep enabled again where the model disabled it.
    void releaseForQuit(bool sessionEnded);
    /// Shows the engine's error as the banner, unless it only says again that the daemon is
    /// absent while the helper's own step and row already say what to do; `requested`: the
    /// state follows something the user asked for, whose failure is always shown.
    void presentEngineError(const EngineState& state, bool requested);
    /// The state the engine reaches once the work asked for so far has run shows its error.
    void presentOutcomeOfRequest();
    /// The error only says that the daemon is absent, and the helper's state explains why.
    bool errorExplainedByHelperState(const std::string& error) const;
    DispatchQueue& installQueue() { return *blockingQueue(); }
    /// The install queue of the services, the process-wide concurrent queue when none was given.
    std::shared_ptr<DispatchQueue> blockingQueue();
    void setSettings(const std::function<void(AppSettings&)>& change, bool persist);
    Date now() const { return services_.clock->now(); }

    Services services_;
    std::unique_ptr<CoalescedWork> settingsSave_;
    std::shared_ptr<ChargeEngine> engine_;
    NotificationManager notifications_;

    Date helperGraceDeadline_;
    bool outdatedPromptShown_ = false;
    bool lowPowerAppliedByApp_ = false;
    Date lastLowPowerAttempt_ = Date::distantPast();
    bool lowBatteryAlerted_ = false;
    std::unique_ptr<TimerSource> timer_;
    std::unique_ptr<TimerSource> powerTimer_;
    std::int64_t powerTicks_ = 0;
    bool fastPowerSampling_ = false;
    std::unique_ptr<EventSubscription> powerSourceNotification_;
    bool isReadingPower_ = false;
    bool powerReadPending_ = false;
    bool isRunning_ = false;
    std::int64_t ticks_ = 0;
    bool isRefreshing_ = false;
    /// The first hardware step's results are published.
    bool hardwareKnown_ = false;
    std::vector<std::function<void()>> awaitingHardware_;
    bool sleepSettingApplied_ = false;
    /// The start time of the daemon that accepted the sleep switch, to notice a restart.
    std::optional<Date> sleepDaemonStartedAt_;
    /// A sleep switch is on its way on the work queue.
    bool sleepSwitchInFlight_ = false;
    /// Whether the daemon's last status held sleep off, to notice it letting go.
    bool daemonHeldSleep_ = false;
    /// The next sleep switch puts back what the daemon let go of (it restarted, or its
    /// watchdog re-enabled sleep).
    bool sleepReapplying_ = false;
    /// A re-apply that failed: tried again only once the setting changes or another
    /// daemon runs, so its error is not repeated at every tick.
    struct SleepSwitchFailure {
        bool disable = false;
        std::optional<Date> daemonStartedAt;
    };
    std::optional<SleepSwitchFailure> sleepSwitchFailure_;
    Subscription sleepSettingWatch_;
    /// The daemon accepted the last sleep switch as "disabled"; read and written on the work queue.
    std::shared_ptr<bool> sleepHeldOnWorkQueue_ = std::make_shared<bool>(false);
    bool approvalPromptShown_ = false;
    bool awaitingApproval_ = false;
    /// The text of the engine's last error event, until the state that follows it: a state
    /// that failed with it is a session the user (or the schedule) started.
    std::optional<std::string> raisedEngineError_;
    /// A change of the user's waits for the next tick's evaluation, whose error is shown.
    bool outcomeAwaitedAtTick_ = false;
    std::unique_ptr<EventSubscription> sleepWakeObserver_;
    /// A folder check of the install offer runs; another was asked for while it ran.
    bool installOfferChecking_ = false;
    bool installOfferAgain_ = false;
    /// Results of folder checks published so far.
    std::uint64_t installOfferResults_ = 0;
    /// The daemon's state the install offer was last asked for at; none before the first.
    std::optional<HelperState> installOfferHelperState_;
    /// A comparison of the daemon's state is on its way to the main queue.
    bool helperStateComparePosted_ = false;
    std::vector<Subscription> helperStateWatch_;
    /// Set by `shutdown`; read by work on other threads that must stop with the model.
    std::shared_ptr<std::atomic<bool>> ending_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace halvex
