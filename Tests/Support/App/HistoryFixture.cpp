/*
 * Simulates a laptop battery minute by minute and turns the result into history samples and a
 * store file. For each minute the plan gives the plugged state, the target and the drain; the
 * level carries over from one step to the next, so the steps have to run in order from the oldest.
 * Each awake minute becomes a battery reading and then a sample. The store is built last, over a
 * JSON file holding those samples and one health entry per day.
 */
#include "Support/App/HistoryFixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace halvex::test {
namespace {

constexpr double minute = 60;
constexpr double day = 86400;
/// The battery's energy when full, in watt-hours.
constexpr double fullWattHours = 58;

struct Moment {
    bool plugged = false;
    /// The level it charges to while plugged in.
    double target = 80;
    /// Percent per hour on battery.
    double drain = 0;
    bool hot = false;
};

/// What the laptop does at `hour` (0…24, UTC) of day `index` (0 = the oldest).
Moment planFor(int index, double hour) {
    if (hour < 7.5) return {true, 80, 0, false};
    if (hour < 12) return {false, 80, 9, false};
    if (hour < 13.5) return {true, 80, 0, false};
    if (hour < 19) {
        // The third day's afternoon is a long build under heavy load.
        const bool hot = index == 2 && hour >= 14 && hour < 15.5;
        return {false, 80, hot ? 22.0 : 8.0, hot};
    }
    // The fifth evening charges to full.
    return {true, index == 4 ? 100.0 : 80.0, 0, false};
}

// The second gap runs from 9 to 13, so the level after it shows three hours of drain and one of
// charging.
bool asleep(int index, double hour, const HistoryScript& script) {
    if (!script.gaps) return false;
    return (index == 1 && hour >= 2 && hour < 5) || (index == 4 && hour >= 9 && hour < 13);
}

BatterySnapshot readingOf(double level, const Moment& moment, bool charging, double wobble, Date at) {
    BatterySnapshot reading;
    reading.percentage = static_cast<int>(std::lround(level));
    reading.isPluggedIn = moment.plugged;
    reading.isCharging = charging;
    const double system = 6.5 + 2.5 * wobble + (moment.hot ? 9 : 0);
    if (!moment.plugged) {
        // 8 % an hour of 58 Wh gives -4.64 W, negative because the battery discharges.
        reading.batteryPowerWatts = -moment.drain / 100 * fullWattHours;
        reading.systemPowerWatts = -reading.batteryPowerWatts;
    } else {
        // Charging slows as the battery fills.
        reading.batteryPowerWatts = charging ? std::max(4.0, 28 * (1 - level / 110)) : 0.0;
        reading.systemPowerWatts = system;
    }
    // In the hot stretch 12.76 W of discharge gives 2.8 + 11, so the reading is about 43.3 °C
    // before the wobble.
    const double heat = std::abs(reading.batteryPowerWatts) * 0.22 + (moment.hot ? 11 : 0);
    reading.temperatureCelsius = 29.5 + heat + 0.6 * wobble;
    reading.designCapacitymAh = 4563;
    reading.fullChargeCapacitymAh = 4382;
    reading.cycleCount = 214;
    reading.timestamp = at;
    return reading;
}

}  // namespace

std::vector<HistorySample> scriptedSamples(Date end, const HistoryScript& script) {
    const int days = std::clamp(script.days, 1, 7);
    // Both ends count: seven days without gaps give 10080 samples, the last exactly at `end`.
    const int minutes = days * 24 * 60 - 1;
    const Date start = end - minutes * minute;
    std::vector<HistorySample> samples;
    samples.reserve(static_cast<std::size_t>(minutes) + 1);
    double level = 62;
    const int firstDay = static_cast<int>(std::floor(start.unixTime() / day));
    for (int step = 0; step <= minutes; ++step) {
        const Date at = start + step * minute;
        const double unix = at.unixTime();
        // Shorter scripts keep the later part of the seven-day plan: 3 days start at index 4, so
        // the hot afternoon of index 2 drops out. An `end` in the middle of a day makes the record
        // reach index 7.
        const int index = static_cast<int>(std::floor(unix / day)) - firstDay + (7 - days);
        const double hour = std::fmod(unix, day) / 3600;
        const Moment moment = planFor(index, hour);
        bool charging = false;
        if (moment.plugged) {
            // Charging rests within 0.2 of the target. From 62 the first minute adds 22/60 × (1 -
            // 62/125), about 0.18. A level above the target, as after the full charge, is held.
            charging = level < moment.target - 0.2;
            if (charging) level = std::min(moment.target, level + 22.0 / 60 * (1 - level / 125));
        } else {
            level = std::max(3.0, level - moment.drain / 60);
        }
        // Sleeping, the laptop keeps charging but records nothing.
        if (asleep(index, hour, script)) continue;
        // Slow, uneven variation of the load, between -1 and 1.
        const double wobble = 0.6 * std::sin(step * 0.013) + 0.4 * std::sin(step * 0.047 + 1.3);
        samples.push_back(HistorySample::from(readingOf(level, moment, charging, wobble, at), at));
    }
    return samples;
}

std::shared_ptr<HistoryStore> scriptedHistory(const std::string& path, std::shared_ptr<const Clock> clock,
                                              const HistoryScript& script) {
    const Date end = clock->now();
    nlohmann::json samples = nlohmann::json::array();
    for (const HistorySample& sample : scriptedSamples(end, script)) samples.push_back(sample.toJSON());
    nlohmann::json health = nlohmann::json::array();
    const double today = std::floor(end.unixTime() / day) * day;
    for (int back = std::clamp(script.days, 1, 7) - 1; back >= 0; --back) {
        // Integer division adds a cycle every second day: 214 six days back, 217 today.
        health.push_back(
            HealthSample{Date::fromUnix(today - back * day), 4382, 4563, 214 + (6 - back) / 2}.toJSON());
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // store is made on it.
    std::ofstream(path)
        << nlohmann::json{{"samples", std::move(samples)}, {"health", std::move(health)}}.dump();
    return std::make_shared<HistoryStore>(path, std::move(clock), [](Date date) {
        return Date::fromUnix(std::floor(date.unixTime() / day) * day);
    });
}

}  // namespace halvex::test
