/*
 * Starts the daemon harness, then builds the controller and the engine on its clock, so time moves
 * only when a test asks. A tick advances the clock, reads the battery, hands the reading to the
 * engine and then empties the engine's queue and the main queue. Each state the engine reports is
 * appended to a list whose last entry is the current state, so there must have been a report
 * before that is read.
 */
#include "EngineOnLaptop.h"

#include "HalvexCore/Hardware/ChargeControlKeys.h"

namespace halvex::test {

EngineOnLaptop::EngineOnLaptop(std::string_view model, ChargePolicy policy,
                               HardwareController::FirstDetection first)
    : helper({.model = model, .laptopAdapter = true}),
      mainQueue(std::make_shared<DrainedMainQueue>(helper.clock)),
      queue(ChargeEngine::makeQueue(helper.clock)) {
    // The daemon has to be running before the controller is made, because with `whenCreated`
    // detection happens right then.
    helper.start();
    controller =
        std::make_shared<HardwareController>(HardwareController::Collaborators{.smc = SMCConnection::open(),
                                                                               .nativeLimit = nullptr,
                                                                               .reader = nullptr,
                                                                               .clock = helper.clock,
                                                                               .sleeper = helper.sleeper},
                                             first);
    engine = std::make_unique<ChargeEngine>(controller, policy,
                                            ChargeEngine::Environment{.queue = queue,
                                                                      .mainQueue = mainQueue,
                                                                      .clock = helper.clock,
                                                                      .sleeper = helper.sleeper,
                                                                      .defaults = &defaults});
    // The callback writes to `states`, which is declared after `engine` and so would be destroyed
    // before it.
    engine->setOnStateChange([this](const EngineState& state) { states.push_back(state); });
}

EngineOnLaptop::~EngineOnLaptop() {
    // Ending the engine here, while `states` still exists, keeps a late report from reaching a
    // dead vector. The drain then runs what was already posted, with the other members still
    // alive.
    engine.reset();
    mainQueue->drain();
}

void EngineOnLaptop::settle() {
    // The engine's work posts to the main queue, so the reverse order would leave those posts
    // waiting until the next call.
    queue->flush();
    mainQueue->drain();
}

BatterySnapshot EngineOnLaptop::tickAfter(double seconds) {
    helper.advance(seconds);
    BatterySnapshot snapshot = controller->readBattery();
    // Stamps the reading with the simulated time, so that the engine measures intervals on the
    // same clock that `advance` moves.
    snapshot.timestamp = helper.clock->now();
    engine->update(snapshot);
    settle();
    return snapshot;
}

std::vector<int> EngineOnLaptop::cutKeys() {
    std::vector<int> values;
    const auto smc = SMCConnection::open();
    for (const auto& cutKey : ChargeControlKeys::adapterCutKeys) {
        // Keys the model lacks are skipped, so a laptop with none of them gives an empty list, and
        // `Each(Eq(0))` holds for that too.
        if (smc->exists(cutKey.key)) values.push_back(smc->readUInt8(cutKey.key));
    }
    return values;
}

}  // namespace halvex::test
