/*
 * Builds a charge engine on controllable parts and turns its callbacks into lists that tests can
 * compare. A reading goes to the engine as a snapshot stamped with the manual clock, the engine
 * queue is run to its end, and the main queue then delivers states and events. The take methods
 * return what has gathered and empty it, so successive checks do not overlap.
 */
#include "ChargeEngineHarness.h"

#include <gtest/gtest.h>

#include <utility>

namespace halvex {

void PrintTo(const EngineMode& mode, std::ostream* out) {
    *out << mode.title();
    // Failed modes can differ in their message alone, so it is printed as well.
    if (mode.kind() == EngineMode::Kind::failed) *out << " (" << mode.message() << ")";
}

void PrintTo(const EngineEvent& event, std::ostream* out) {
    *out << event.description();
}

}  // namespace halvex

namespace halvex::test {

// Members are built in declaration order: the clock before the queues and the sleeper that share
// it, and the folder before the defaults that use its path.
ChargeEngineHarness::ChargeEngineHarness(ChargePolicy policy, ChargeBackendKind backend)
    : clock(std::make_shared<ManualClock>()),
      sleeper(std::make_shared<ManualSleeper>(clock)),
      mainQueue(std::make_shared<DrainedMainQueue>(clock)),
      queue(ChargeEngine::makeQueue(clock)),
      hardware(std::make_shared<ScriptedHardware>()),
      defaults(std::make_unique<UserDefaults>(folder.path())) {
    hardware->setBackend(backend);
    engine = std::make_unique<ChargeEngine>(hardware, policy, environment());
    engine->setOnStateChange([this](const EngineState& state) {
        states.push_back(state);
        deliveries.push_back("state " + state.mode.title());
    });
    engine->setOnEvent([this](const EngineEvent& event) {
        events_.push_back(event.description());
        deliveries.push_back("event " + event.description());
    });
}

ChargeEngineHarness::~ChargeEngineHarness() {
    // The recording lists are declared after the engine and would be destroyed before it. Ending
    // the engine here and draining what it posted lets late callbacks still find them.
    engine.reset();
    mainQueue->drain();
}

ChargeEngine::Environment ChargeEngineHarness::environment() const {
    return ChargeEngine::Environment{.queue = queue,
                                     .mainQueue = mainQueue,
                                     .clock = clock,
                                     .sleeper = sleeper,
                                     .defaults = defaults.get()};
}

void ChargeEngineHarness::settle() {
    // The order matters: work on the engine queue posts to the main queue, so draining first would
    // leave those deliveries waiting.
    queue->flush();
    mainQueue->drain();
}

void ChargeEngineHarness::tick(const Reading& reading) {
    engine->update(snapshot(reading));
    settle();
}

void ChargeEngineHarness::tickAfter(double seconds, const Reading& reading) {
    // The clock moves first so that the snapshot carries the new time.
    clock->advance(seconds);
    tick(reading);
}

BatterySnapshot ChargeEngineHarness::snapshot(const Reading& reading) const {
    BatterySnapshot snapshot;
    snapshot.percentage = reading.percentage;
    snapshot.isPluggedIn = reading.pluggedIn;
    snapshot.isCharging = reading.charging;
    snapshot.fullyCharged = reading.fullyCharged;
    snapshot.temperatureCelsius = reading.celsius;
    snapshot.timestamp = clock->now();
    return snapshot;
}

std::vector<std::string> ChargeEngineHarness::takeEvents() {
    return std::exchange(events_, {});
}

std::vector<std::string> ChargeEngineHarness::takeActions() {
    auto actions = hardware->actions();
    hardware->clearCalls();
    return actions;
}

// The reference points into the list of states, so copy what you need before the next settle,
// which may add to the list and move it.
const EngineState& ChargeEngineHarness::state() const {
    if (states.empty()) {
        // Records a failure and returns a default state, so the test goes on instead of reading an
        // empty list.
        ADD_FAILURE() << "no state was published";
        static const EngineState none;
        return none;
    }
    return states.back();
}

}  // namespace halvex::test
