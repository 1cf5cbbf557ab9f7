#pragma once

#include <functional>
#include <memory>

#include "Halvex/Model/AppModel.h"
#include "HalvexCore/Hardware/HardwareController.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Platform/Dispatch/SerialQueue.h"
#include "Support/PlatformRecorders.h"
#include "Support/SimulatedLaptop.h"
#include "Support/SpawnedProcess.h"
#include "Support/TempDirectory.h"

namespace halvex::test {

/// The real application model on a simulated laptop, with the real daemon program
/// serving its root. The model, its queues and the controller share the laptop's
/// manual clock; the model's main queue is drained by the test. Platform services
/// that would show something to the user are recorders.
class AppModelOnLaptop {
public:
    /// `configure` changes the settings stored before the model is made.
    explicit AppModelOnLaptop(const std::function<void(AppSettings&)>& configure, double speed = 20);
    ~AppModelOnLaptop();
    AppModelOnLaptop(const AppModelOnLaptop&) = delete;
    AppModelOnLaptop& operator=(const AppModelOnLaptop&) = delete;

    /// Waits (in real time, for the daemon program) until it answers; false after a few seconds.
    bool waitUntilServing() const;
    /// Makes and starts the model.
    AppModel& start();
    /// Moves the laptop's time in steps of the power timer, running the model after each.
    void run(double seconds);
    /// Runs until `done` holds or `limit` seconds of the laptop's time passed; whether it held.
    bool runUntil(const std::function<bool()>& done, double limit);
    /// Runs every queue until nothing is left to do.
    void settle();
    MachineStatus status() { return laptop.machine().status(); }
    AppModel& model() { return *model_; }

    /// Replaces some of the model's services before `start` makes it.
    std::function<void(AppModel::Services&)> adjustServices;

    SimulatedLaptop laptop;
    SpawnedProcess daemon;
    TempDirectory folder;
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<DrainedMainQueue> mainQueue;
    std::shared_ptr<SerialQueue> workQueue;
    std::shared_ptr<SerialQueue> powerQueue;
    std::shared_ptr<SerialQueue> engineQueue;
    std::shared_ptr<HardwareController> controller;
    std::shared_ptr<RecordingNotificationCenter> notificationCenter =
        std::make_shared<RecordingNotificationCenter>();
    std::shared_ptr<ScriptedSystemEvents> events = std::make_shared<ScriptedSystemEvents>();
    /// The model's battery history; a recorder unless the test sets another before `start()`.
    std::shared_ptr<BatteryHistory> history;

private:
    std::shared_ptr<AppModel> model_;
};

}  // namespace halvex::test
