// Drives the charge engine at a limit on a running simulated laptop, with the root
// daemon writing for it: ticks the engine with the battery read through the hardware
// controller and prints every engine state and event it passes through, and the battery
// level as it changes.
//
//   example-EngineAtLimit LIMIT MINUTES
//
// MINUTES are the laptop's minutes: the run lasts MINUTES / speed real minutes at the
// laptop's speed factor. Exit 1 when the laptop is not running or the engine ends with
// an error.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "HalvexCore/Engine/ChargeEngine.h"
#include "HalvexCore/Hardware/HardwareController.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Platform/ParseNumber.h"
#include "Platform/Simulated/MachineControl.h"

namespace {

using namespace halvex;

/// Real time between ticks; the laptop moves `speed` times as far.
constexpr double tickSeconds = 0.25;

/// The laptop's speed factor; absent when it is not running.
std::optional<double> laptopSpeed() {
    auto control = MachineControl::open();
    if (!control) return std::nullopt;
    const auto reply = control->request({{"op", "status"}});
    if (!reply || !reply->value("ok", false)) return std::nullopt;
    const auto speed = reply->value("/status/speed"_json_pointer, 0.0);
    return speed > 0 ? std::optional(speed) : std::nullopt;
}

/// One line for what a reader of the run wants to follow; equal lines are printed once.
std::string describe(const EngineState& state) {
    std::string line = state.mode.title();
    line += " · limit " + std::to_string(state.policy.upperLimit);
    line += " · applied " + (state.appliedLimit ? std::to_string(*state.appliedLimit) : std::string("none"));
    line += state.helperAvailable ? " · daemon up" : " · daemon down";
    if (state.heatPaused) line += " · heat pause";
    if (state.note) line += " · " + *state.note;
    if (state.lastError) line += " · error: " + *state.lastError;
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    const auto limit = argc == 3 ? parseNumber<int>(argv[1]) : std::nullopt;
    const auto minutes = argc == 3 ? parseNumber<int>(argv[2]) : std::nullopt;
    if (!limit || !minutes || *limit < 20 || *limit > 100 || *minutes <= 0) {
        std::cerr << "usage: example-EngineAtLimit LIMIT MINUTES   (LIMIT 20...100, MINUTES > 0)\n";
        return 2;
    }
    const auto speed = laptopSpeed();
    if (!speed) {
        std::cerr << "no simulated laptop is running at " << MachineClient::socketPath() << "\n";
        return 1;
    }

    ChargePolicy policy = ChargePolicy::defaultPolicy();
    policy.upperLimit = *limit;
    policy.lowerLimit = std::max(*limit - 5, 5);

    const auto clock = SystemClock::shared();
    const auto mainQueue = std::make_shared<DrainedMainQueue>(clock);
    // The engine keeps the last calibration's date; this run keeps it to itself.
    std::string preferences = (std::filesystem::temp_directory_path() / "example-engine-XXXXXX").string();
    if (!mkdtemp(preferences.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    // Removed last, once the engine that writes into it is gone.
    const std::unique_ptr<std::string, void (*)(std::string*)> removePreferences(&preferences, [](std::string* path) {
        std::error_code ignored;
        std::filesystem::remove_all(*path, ignored);
    });
    UserDefaults defaults(preferences);
    const auto controller = std::make_shared<HardwareController>(SMCConnection::open());
    ChargeEngine engine(controller, policy,
                        ChargeEngine::Environment{.queue = ChargeEngine::makeQueue(clock),
                                                  .mainQueue = mainQueue,
                                                  .clock = clock,
                                                  .sleeper = SystemSleeper::shared(),
                                                  .defaults = &defaults});

    const double started = clock->uptime();
    auto laptopMinutes = [&] { return (clock->uptime() - started) * *speed / 60; };
    int percentage = 0;
    std::string lastLine;
    std::optional<EngineState> last;
    engine.setOnStateChange([&](const EngineState& state) {
        last = state;
        std::string line = describe(state);
        if (line == lastLine) return;
        std::printf("%6.1f min  %3d %%  %s\n", laptopMinutes(), percentage, line.c_str());
        lastLine = std::move(line);
    });
    engine.setOnEvent([&](const EngineEvent& event) {
        std::printf("%6.1f min  %3d %%  event %s\n", laptopMinutes(), percentage, event.description().c_str());
    });

    std::printf("engine at a limit of %d %% for %d minutes of laptop time (laptop speed %gx)\n", *limit, *minutes,
                *speed);
    int lowest = 100, highest = 0;
    while (laptopMinutes() < *minutes) {
        const BatterySnapshot snapshot = controller->readBattery();
        if (snapshot.percentage != percentage) {
            std::printf("%6.1f min  %3d %%  %s\n", laptopMinutes(), snapshot.percentage,
                        snapshot.isCharging ? "charging" : "not charging");
        }
        percentage = snapshot.percentage;
        engine.update(snapshot);
        mainQueue->drain();
        if (laptopMinutes() >= *minutes / 2.0) {
            lowest = std::min(lowest, percentage);
            highest = std::max(highest, percentage);
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(tickSeconds));
    }
    mainQueue->drain();
    std::printf("second half of the run: battery between %d %% and %d %%\n", lowest, highest);
    std::fflush(stdout);
    return last && last->lastError ? 1 : 0;
}
