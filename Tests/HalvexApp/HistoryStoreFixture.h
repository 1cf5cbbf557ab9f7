/*
 * Gives each HistoryStore test a temporary folder, a clock that moves only when told to, and
 * readings with known figures. Stores from makeStore share the path and the clock, which is how a
 * second store reads back what the first one saved. The support folder does not exist at first, so
 * a test can also see whether the store creates it.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Halvex/History/HistoryStore.h"
#include "Support/TempDirectory.h"

namespace halvex {

/// Calendar days in UTC, so that the tests do not depend on the machine's zone.
inline Date utcDay(Date date) {
    // Rounds down to a multiple of 86400, so 100000 becomes 86400; floor keeps this right for
    // negative times too.
    return Date::fromUnix(std::floor(date.unixTime() / 86400) * 86400);
}

inline BatterySnapshot reading(int percentage, bool plugged = false, bool charging = false) {
    BatterySnapshot snapshot;
    snapshot.percentage = percentage;
    snapshot.isPluggedIn = plugged;
    snapshot.isCharging = charging;
    snapshot.batteryPowerWatts = -7.5;
    snapshot.systemPowerWatts = 9.25;
    snapshot.temperatureCelsius = 31.5;
    snapshot.designCapacitymAh = 5000;
    snapshot.fullChargeCapacitymAh = 4600;
    snapshot.cycleCount = 120;
    // Far from the clock's time, so a sample that took the snapshot's own timestamp would show.
    snapshot.timestamp = Date{1};
    return snapshot;
}

inline std::string readText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void writeText(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on file before the
    // next line runs.
    std::ofstream(path) << text;
}

class HistoryStoreFixture : public ::testing::Test {
protected:
    test::TempRoot root;  // the save-failure log lands here
    test::TempDirectory folder;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date{800000000.0});
    std::string path = folder.file("support/history.json");

    std::unique_ptr<HistoryStore> makeStore() { return std::make_unique<HistoryStore>(path, clock, utcDay); }
    void writeFile(const std::string& text) {
        std::filesystem::create_directories(folder.file("support"));
        writeText(path, text);
    }
    std::vector<std::string> setAsideFiles() const {
        std::vector<std::string> names;
        // A directory_iterator on a missing folder would throw.
        if (!std::filesystem::exists(folder.file("support"))) return names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.file("support"))) {
            const auto name = entry.path().filename().string();
            if (name.starts_with("history.json.corrupt-")) names.push_back(name);
        }
        return names;
    }
    /// Samples `count` unplugged readings `spacing` seconds apart, from `start` down by `step` each.
    void recordRun(HistoryStore& store, int count, double spacing, int start, int step,
                   bool plugged = false) {
        // The clock ends at the last reading, not one spacing after it.
        for (int index = 0; index < count; ++index) {
            if (index > 0) clock->advance(spacing);
            store.record(reading(start - index * step, plugged));
        }
    }
};

}  // namespace halvex
