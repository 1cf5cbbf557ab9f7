#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "Halvex/Model/AppModel.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Platform/Dispatch/SerialQueue.h"
#include "Support/App/ModelFakes.h"
#include "Support/App/RecordingEnergyMonitor.h"
#include "Support/PlatformRecorders.h"
#include "Support/TempDirectory.h"

namespace halvex::test {

/// A model on a manual clock and a drained main queue, over scripted hardware and
/// recording platform services. The clock starts on Wednesday 11 March 2026 at
/// 08:59:50 UTC; the calendar is UTC.
class AppModelFixture : public ::testing::Test {
protected:
    AppModelFixture();
    ~AppModelFixture() override;

    /// Makes the model (once); settings stored before this are loaded.
    AppModel& model();
    /// Runs every queue until nothing is left to do.
    void settle();
    /// Moves the clock in steps of the power timer, settling after each.
    void advance(double seconds);
    /// One tick run to its end.
    void tickOnce();
    /// A reading as the battery reader returns it from now on.
    void setReading(BatterySnapshot reading);
    /// A fresh reading published to the model (one read, settled).
    void publishReading(BatterySnapshot reading);
    /// A reading taken now: percentage, plugged in, charging.
    BatterySnapshot reading(int percentage, bool pluggedIn, bool charging = false) const;
    /// Changes the model's settings and saves them, as the settings window does.
    void changeSettings(const std::function<void(AppSettings&)>& change);
    int batteryReads() const { return reads_->load(); }
    /// Lets a fixture replace some of the model's services before it is made.
    virtual void adjustServices(AppModel::Services&) {}

    TempDirectory folder;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<DrainedMainQueue> mainQueue;
    std::shared_ptr<SerialQueue> workQueue;
    std::shared_ptr<SerialQueue> powerQueue;
    std::shared_ptr<SerialQueue> engineQueue;
    /// Where the administrator scripts run.
    std::shared_ptr<SerialQueue> installQueue;
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<ScriptedModelHardware> hardware = std::make_shared<ScriptedModelHardware>();
    std::shared_ptr<RecordingHistory> history = std::make_shared<RecordingHistory>();
    std::shared_ptr<FakeProcessLimits> throttler = std::make_shared<FakeProcessLimits>();
    std::shared_ptr<PlaceholderUpdater> updater = std::make_shared<PlaceholderUpdater>();
    /// Made with the model.
    std::shared_ptr<RecordingEnergyMonitor> energy;
    std::shared_ptr<RecordingAssertions> assertions = std::make_shared<RecordingAssertions>();
    std::shared_ptr<RecordingNotificationCenter> notificationCenter =
        std::make_shared<RecordingNotificationCenter>();
    std::shared_ptr<ScriptedLoginItem> loginItem = std::make_shared<ScriptedLoginItem>();
    std::shared_ptr<ScriptedBackgroundApproval> approval = std::make_shared<ScriptedBackgroundApproval>();
    std::shared_ptr<ScriptedAlertPresenter> alerts = std::make_shared<ScriptedAlertPresenter>();
    std::shared_ptr<RecordingPasteboard> pasteboard = std::make_shared<RecordingPasteboard>();
    std::shared_ptr<ScriptedSystemEvents> events = std::make_shared<ScriptedSystemEvents>();
    std::vector<std::string> systemLog;
    ProcessSort sort = ProcessSort::energy;
    ProcessInfoReader::Details details;
    /// Battery reads wait here while it is closed.
    std::shared_ptr<HoldGate> readGate = std::make_shared<HoldGate>();

private:
    std::shared_ptr<std::mutex> readingLock_ = std::make_shared<std::mutex>();
    std::shared_ptr<BatterySnapshot> reading_ = std::make_shared<BatterySnapshot>();
    std::shared_ptr<std::atomic<int>> reads_ = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<AppModel> model_;
};

/// Publishes the engine in `mode`, with its heat pause and session deadline, as the engine would.
inline void setEngine(AppModel& model, EngineMode mode, bool heatPaused = false,
                      std::optional<Date> deadline = std::nullopt) {
    EngineState state = model.engineState.get();
    state.mode = std::move(mode);
    state.heatPaused = heatPaused;
    state.sessionDeadline = deadline;
    model.engineState.set(state);
}

}  // namespace halvex::test
