/*
 * Runs the real model against a simulated laptop while the daemon program runs beside it as a
 * separate process on the same root. Construction starts the daemon and stores the settings;
 * start() then builds the hardware controller, creates the model over it and starts it. From there
 * time moves in steps: the laptop's clock advances, then the queues are settled, so the model
 * reacts to one step before the next begins. Replacement services and a history have to be set
 * before start(), and model() may be called only after it.
 */
#include "Support/App/AppModelOnLaptop.h"

#include <chrono>
#include <thread>

#include "Halvex/Model/ControllerModelHardware.h"
#include "Halvex/Model/SystemModelServices.h"
#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexCore/SMC/SMCConnection.h"
#include "Platform/Dispatch/QueueLabels.h"
#include "Support/App/ModelFakes.h"
#include "Support/App/RecordingEnergyMonitor.h"
#include "Support/App/SettleQueues.h"

#ifdef HALVEX_HELPER_PROGRAM

namespace halvex::test {

namespace {

SpawnedProcess startDaemon(const SimulatedLaptop& laptop) {
    SpawnedProcess::Options options;
    options.environment = {"HALVEX_ROOT=" + laptop.rootPath()};
    return SpawnedProcess(HALVEX_HELPER_PROGRAM, {"com.halvex.helper"}, options);
}

}  // namespace

// The order of the members matters here: the laptop is declared before the daemon, so its root
// exists when the daemon starts and outlives the daemon object at destruction. The folder likewise
// comes before the defaults kept in it.
AppModelOnLaptop::AppModelOnLaptop(const std::function<void(AppSettings&)>& configure, double speed)
    : daemon(startDaemon(laptop)),
      defaults(std::make_unique<UserDefaults>(folder.path())),
      mainQueue(std::make_shared<DrainedMainQueue>(laptop.sharedClock())),
      workQueue(std::make_shared<SerialQueue>(QueueLabels::model, laptop.sharedClock())),
      powerQueue(std::make_shared<SerialQueue>(QueueLabels::power, laptop.sharedClock())),
      engineQueue(ChargeEngine::makeQueue(laptop.sharedClock())) {
    laptop.machine().setSpeed(speed);
    AppSettings stored;
    stored.policy = ChargePolicy::defaultPolicy();
    configure(stored);
    stored.save(*defaults);
}

AppModelOnLaptop::~AppModelOnLaptop() {
    if (model_) {
        settle();
        model_.reset();
    }
    // Each sync returns once the work queued before it has run. The main queue is drained last
    // because that work may have posted to it.
    workQueue->sync([] {});
    powerQueue->sync([] {});
    engineQueue->sync([] {});
    mainQueue->drain();
}

bool AppModelOnLaptop::waitUntilServing() const {
    // A thousand tries with 10 ms between them give the daemon at least ten seconds of real time.
    // The manual clock is no use here, as starting a process does not wait for it.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (HelperClient().ping()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

AppModel& AppModelOnLaptop::start() {
    const auto clock = laptop.sharedClock();
    const auto sleeper = std::make_shared<ManualSleeper>(clock);
    // As the application's: the first detection is left to the first refresh.
    controller =
        std::make_shared<HardwareController>(HardwareController::Collaborators{.smc = SMCConnection::open(),
                                                                               .nativeLimit = nullptr,
                                                                               .reader = nullptr,
                                                                               .clock = clock,
                                                                               .sleeper = sleeper},
                                             HardwareController::FirstDetection::atFirstRefresh);
    AppModel::Services s;
    s.clock = clock;
    s.sleeper = sleeper;
    s.mainQueue = mainQueue;
    s.workQueue = workQueue;
    s.powerQueue = powerQueue;
    s.engineQueue = engineQueue;
    s.hardware = std::make_shared<ControllerModelHardware>(controller);
    // The reading gets its time from the laptop's clock, so the model compares it with times of
    // the same clock. The controller is captured by value and stays alive as long as this reader
    // does.
    s.readBattery = [controller = controller, clock] {
        BatterySnapshot reading = controller->readBattery();
        reading.timestamp = clock->now();
        return reading;
    };
    s.initialPolicy = [] { return ChargePolicy::defaultPolicy(); };
    s.defaults = defaults.get();
    s.history = history ? history : std::make_shared<RecordingHistory>();
    s.throttler = std::make_shared<FakeProcessLimits>();
    s.energy = std::make_shared<RecordingEnergyMonitor>(*defaults, clock, mainQueue);
    s.energySort = [] { return ProcessSort::energy; };
    s.processDetails = [](Pid) { return ProcessInfoReader::Details{}; };
    s.processShortName = [](Pid) { return std::string(); };
    s.updater = std::make_shared<PlaceholderUpdater>();
    s.assertions = std::make_shared<RecordingAssertions>();
    s.notificationCenter = notificationCenter;
    s.loginItem = std::make_shared<ScriptedLoginItem>();
    s.approval = std::make_shared<AllowingBackgroundApproval>();
    s.alerts = std::make_shared<ScriptedAlertPresenter>();
    s.pasteboard = std::make_shared<RecordingPasteboard>();
    s.events = events;
    s.calendar = std::make_shared<FixedOffsetCalendar>(0);
    s.systemLog = [](const std::string&) {};
    if (adjustServices) adjustServices(s);
    model_ = AppModel::create(std::move(s));
    model_->start();
    settle();
    return *model_;
}

void AppModelOnLaptop::settle() {
    settleQueues(*mainQueue, {workQueue.get(), powerQueue.get(), engineQueue.get()});
}

void AppModelOnLaptop::run(double seconds) {
    runUntil([] { return false; }, seconds);
}

bool AppModelOnLaptop::runUntil(const std::function<bool()>& done, double limit) {
    const double step = AppModel::powerInterval;
    // Steps are whole, so a limit between two steps is overrun: with an interval of 2 and a limit
    // of 5, the laptop moves 6 seconds. The condition is checked before each step and once more
    // after the last, so one that comes true in the final step still counts.
    for (double passed = 0; passed + 1e-9 < limit; passed += step) {
        if (done()) return true;
        laptop.advance(step);
        settle();
    }
    return done();
}

}  // namespace halvex::test

#endif
