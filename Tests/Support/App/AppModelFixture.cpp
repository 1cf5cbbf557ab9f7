/*
 * Builds one application model over fakes, a manual clock and queues that the test runs itself.
 * The first call of model() gathers the services and creates the model, and later calls return the
 * same one, so whatever the model should find at its creation has to be set up before. The methods
 * that move time, tick or publish a reading settle the queues afterwards, so a test can check the
 * outcome at once. The battery reading is shared by the test and the model's reader, under a
 * mutex.
 */
#include "Support/App/AppModelFixture.h"

#include "Platform/Dispatch/QueueLabels.h"
#include "Support/App/SettleQueues.h"

namespace halvex::test {

namespace {
// Wednesday 11 March 2026, 08:59:50 UTC.
constexpr double startUnix = 1773219590.0;
}  // namespace

AppModelFixture::AppModelFixture()
    : clock(std::make_shared<ManualClock>(Date::fromUnix(startUnix))),
      mainQueue(std::make_shared<DrainedMainQueue>(clock)),
      workQueue(std::make_shared<SerialQueue>(QueueLabels::model, clock)),
      powerQueue(std::make_shared<SerialQueue>(QueueLabels::power, clock)),
      engineQueue(ChargeEngine::makeQueue(clock)),
      installQueue(std::make_shared<SerialQueue>("com.halvex.test.install", clock)),
      defaults(std::make_unique<UserDefaults>(folder.path())) {
    hardware->engineSide.setBackend(ChargeBackendKind::firmwareLimit);
    hardware->engineSide.setHelperAvailable(true);
}

AppModelFixture::~AppModelFixture() {
    // Both gates open first: a read still held at a closed one would keep its queue busy, and the
    // settling and syncs below would wait for it without end.
    readGate->open();
    hardware->refreshGate.open();
    if (model_) {
        settle();
        model_.reset();
    }
    // The queues stop with their last owner; work still queued holds no model.
    workQueue->sync([] {});
    powerQueue->sync([] {});
}

AppModel& AppModelFixture::model() {
    if (model_) return *model_;
    AppModel::Services s;
    s.clock = clock;
    s.sleeper = std::make_shared<ManualSleeper>(clock);
    s.mainQueue = mainQueue;
    s.workQueue = workQueue;
    s.powerQueue = powerQueue;
    s.engineQueue = engineQueue;
    s.installQueue = installQueue;
    s.hardware = hardware;
    // The captures are shared pointers held by value, so the reader does not depend on the
    // fixture's own lifetime. The gate comes before the count and the lock: a read held there is
    // not yet counted, and setReading() can still change what it will return.
    s.readBattery = [lock = readingLock_, reading = reading_, reads = reads_, gate = readGate] {
        gate->pass();
        ++*reads;
        std::lock_guard guard(*lock);
        return *reading;
    };
    s.initialPolicy = [] { return ChargePolicy::defaultPolicy(); };
    s.defaults = defaults.get();
    s.history = history;
    s.throttler = throttler;
    if (!energy) energy = std::make_shared<RecordingEnergyMonitor>(*defaults, clock, mainQueue);
    s.energy = energy;
    s.energySort = [this] { return sort; };
    s.processDetails = [this](Pid) { return details; };
    s.processShortName = [](Pid pid) { return "parent" + std::to_string(pid); };
    s.updater = updater;
    s.assertions = assertions;
    s.notificationCenter = notificationCenter;
    s.loginItem = loginItem;
    s.approval = approval;
    s.alerts = alerts;
    s.pasteboard = pasteboard;
    s.events = events;
    s.calendar = std::make_shared<FixedOffsetCalendar>(0);
    s.systemLog = [this](const std::string& line) { systemLog.push_back(line); };
    // Comes after the fields above are filled in, so an override can replace them and has the last
    // word.
    adjustServices(s);
    model_ = AppModel::create(std::move(s));
    return *model_;
}

void AppModelFixture::settle() {
    settleQueues(*mainQueue, {workQueue.get(), powerQueue.get(), engineQueue.get(), installQueue.get()});
}

void AppModelFixture::advance(double seconds) {
    const double step = AppModel::powerInterval;
    // The last step is cut to what is left: with an interval of 2, advance(5) would move 2, 2 and
    // 1. The 1e-9 keeps rounding error in the sum from adding one more tiny step.
    for (double done = 0; done + 1e-9 < seconds; done += step) {
        clock->advance(std::min(step, seconds - done));
        settle();
    }
}

void AppModelFixture::tickOnce() {
    model().tick();
    settle();
}

void AppModelFixture::setReading(BatterySnapshot value) {
    std::lock_guard guard(*readingLock_);
    *reading_ = std::move(value);
}

void AppModelFixture::publishReading(BatterySnapshot value) {
    setReading(std::move(value));
    model().refreshPowerSnapshot(true);
    settle();
}

BatterySnapshot AppModelFixture::reading(int percentage, bool pluggedIn, bool charging) const {
    BatterySnapshot r;
    r.percentage = percentage;
    r.isPluggedIn = pluggedIn;
    r.isCharging = charging;
    r.voltageVolts = 12.5;
    r.fullChargeCapacitymAh = 5000;
    r.timestamp = clock->now();
    return r;
}

void AppModelFixture::changeSettings(const std::function<void(AppSettings&)>& change) {
    AppSettings changed = model().settings.get();
    change(changed);
    model().settings.set(changed);
    model().saveSettings();
}

}  // namespace halvex::test
