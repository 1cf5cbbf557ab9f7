#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "HalvexCore/Engine/ChargeEngine.h"
#include "Platform/Clock.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Platform/Dispatch/SerialQueue.h"
#include "Platform/UserDefaults.h"
#include "Support/ScriptedHardware.h"
#include "Support/TempDirectory.h"

namespace halvex {

/// Readable failure messages for modes and events.
void PrintTo(const EngineMode& mode, std::ostream* out);
void PrintTo(const EngineEvent& event, std::ostream* out);

}  // namespace halvex

namespace halvex::test {

/// One battery reading as a test writes it.
struct Reading {
    int percentage = 50;
    bool pluggedIn = true;
    bool charging = false;
    bool fullyCharged = false;
    std::optional<double> celsius = 30.0;
};

using Strings = std::vector<std::string>;

/// The seconds between the ticks of most tests.
inline constexpr double tickSeconds = 2.0;

/// On the adapter and charging.
inline Reading charging(int percentage) {
    return Reading{.percentage = percentage, .pluggedIn = true, .charging = true};
}

/// On the adapter and not charging.
inline Reading onAdapter(int percentage) {
    return Reading{.percentage = percentage, .pluggedIn = true, .charging = false};
}

/// What the battery reads while the adapter is cut (or the Mac is on battery).
inline Reading unplugged(int percentage) {
    return Reading{.percentage = percentage, .pluggedIn = false};
}

/// A charge engine on a manual clock with a scripted controller, a real engine
/// queue and a main queue that the test drains. Records what reaches the main
/// queue: every state and every event, in order.
class ChargeEngineHarness {
public:
    explicit ChargeEngineHarness(ChargePolicy policy = ChargePolicy::defaultPolicy(),
                                 ChargeBackendKind backend = ChargeBackendKind::firmwareLimit);
    ~ChargeEngineHarness();

    /// Runs what was submitted to the engine, then what it posted to the main queue.
    void settle();
    /// One tick with the reading, settled.
    void tick(const Reading& reading);
    /// Advances the clock, then ticks.
    void tickAfter(double seconds, const Reading& reading);
    BatterySnapshot snapshot(const Reading& reading) const;
    /// The environment the harness's engine runs in, for a second engine.
    ChargeEngine::Environment environment() const;

    /// Events delivered since the last call, as descriptions.
    std::vector<std::string> takeEvents();
    /// Controller actions since the last call (see ScriptedHardware::actions).
    std::vector<std::string> takeActions();
    /// The last state delivered on the main queue.
    const EngineState& state() const;

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<ManualSleeper> sleeper;
    std::shared_ptr<DrainedMainQueue> mainQueue;
    std::shared_ptr<SerialQueue> queue;
    std::shared_ptr<ScriptedHardware> hardware;
    TempDirectory folder;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ChargeEngine> engine;

    std::vector<EngineState> states;
    /// "state <mode title>" and "event <description>" in delivery order.
    std::vector<std::string> deliveries;

private:
    std::vector<std::string> events_;
};

}  // namespace halvex::test
