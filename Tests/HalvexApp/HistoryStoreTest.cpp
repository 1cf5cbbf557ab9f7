/*
 * Checks the rules a HistoryStore applies to readings: when one becomes a sample, how long samples
 * and daily health entries are kept, when record writes the file, and how windows and discharge
 * rates are computed. Time comes from the fixture's manual clock, so a test advances it between
 * calls to record, and the limits are tried at the exact second or one second beyond. The last two
 * tests need no store; they set environment variables to check the default path and the start of a
 * local day.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "HistoryStoreFixture.h"
#include "Platform/Calendar.h"
#include "Support/ScopedEnvironment.h"

namespace halvex {
namespace {

using nlohmann::json;
using HistoryStoreTest = HistoryStoreFixture;

TEST_F(HistoryStoreTest, ASnapshotWithoutAReadingAddsNothing) {
    auto store = makeStore();
    BatterySnapshot empty;
    store->record(empty);
    EXPECT_TRUE(store->samples().empty());
    EXPECT_TRUE(store->health().empty());
}

TEST_F(HistoryStoreTest, RecordsTheClocksTimeAndTheSnapshotsFigures) {
    auto store = makeStore();
    store->record(reading(64, true, true));
    ASSERT_EQ(store->samples().size(), 1u);
    // The time is the clock's and not the Date{1} the snapshot carries.
    EXPECT_EQ(store->samples()[0], (HistorySample{clock->now(), 64, true, true, -7.5, 9.25, 31.5}));
}

TEST_F(HistoryStoreTest, AddsOneSamplePerMinuteWhileTheFlagsStayTheSame) {
    auto store = makeStore();
    // Ticks 0 to 90 make 91 readings over 180 s, of which those at 0, 60, 120 and 180 s are kept.
    // A gap of exactly 60 s is therefore enough.
    for (int tick = 0; tick <= 90; ++tick) {  // three minutes at a 2 s tick
        if (tick > 0) clock->advance(2);
        store->record(reading(80));
    }
    ASSERT_EQ(store->samples().size(), 4u);
    for (std::size_t index = 1; index < store->samples().size(); ++index) {
        EXPECT_EQ(store->samples()[index].t - store->samples()[index - 1].t, 60);
    }
}

TEST_F(HistoryStoreTest, AFlagChangeOrAClockSetBackRecordsAtOnce) {
    struct Case {
        const char* name;
        double after;  // seconds from the first sample; negative sets the clock back
        BatterySnapshot next;
    };
    // Arguments after the percentage are plugged, then charging. Five seconds is far below the
    // minute, so without the changed flag the second reading would be dropped. A clock set back
    // gives a negative gap, which would hold up recording for over an hour if it were only
    // compared with 60.
    const Case cases[] = {
        {"unplugged", 5, reading(80, false, false)},
        {"charging stopped", 5, reading(80, true, false)},
        {"clock set back", -3600, reading(80, true, true)},
    };
    for (const auto& c : cases) {
        auto store = makeStore();
        store->record(reading(80, true, true));
        clock->set(clock->now() + c.after);
        store->record(c.next);
        EXPECT_EQ(store->samples().size(), 2u) << c.name;
        // The new sample goes to the end even when its time is earlier, so the list is in order of
        // recording and not always of time.
        EXPECT_EQ(store->samples().back().t, clock->now()) << c.name;
        clock->advance(3600);
    }
}

TEST_F(HistoryStoreTest, KeepsOnlyTheLastSevenDays) {
    auto store = makeStore();
    recordRun(*store, 3, 3600, 90, 1);
    // The run was recorded at 0, 3600 and 7200 s, and this moves the clock to keptSeconds + 3601.
    // The ages become keptSeconds + 3601, keptSeconds + 1 and keptSeconds - 3599, so only the 88
    // is left of the three.
    clock->advance(HistoryStore::keptSeconds - 3600 + 1);  // the first two fall out, the third stays
    store->record(reading(50));
    ASSERT_EQ(store->samples().size(), 2u);
    EXPECT_EQ(store->samples()[0].pct, 88);
    EXPECT_EQ(store->samples()[1].pct, 50);
}

TEST_F(HistoryStoreTest, LoadsOnlyTheLastSevenDaysOfTheFile) {
    const double now = clock->now().secondsSinceReference;
    // One sample is a second past the limit and the other exactly on it; the one on the limit is
    // kept.
    const double old = now - HistoryStore::keptSeconds - 1;
    const double kept = now - HistoryStore::keptSeconds;
    writeFile(
        json{{"samples",
              {{{"t", old}, {"pct", 90}, {"charging", false}, {"plugged", false}, {"batteryW", -5}},
               {{"t", kept}, {"pct", 80}, {"charging", false}, {"plugged", false}, {"batteryW", -5.5}}}},
             {"health", json::array()}}
            .dump());
    auto store = makeStore();
    ASSERT_EQ(store->samples().size(), 1u);
    EXPECT_EQ(store->samples()[0],
              (HistorySample{Date{kept}, 80, false, false, -5.5, std::nullopt, std::nullopt}));
    // The last loaded sample counts for the spacing.
    clock->set(Date{kept + 30});
    // Only 30 s after the loaded sample, with the same flags, so it is not due. A store that
    // ignored what it loaded when spacing samples would add it.
    store->record(reading(79));
    EXPECT_EQ(store->samples().size(), 1u);
}

TEST_F(HistoryStoreTest, WritesTheFileOnlyWhenTheLastWriteIsMoreThanFiveMinutesOld) {
    auto store = makeStore();
    store->record(reading(80));
    EXPECT_FALSE(std::filesystem::exists(path));
    clock->advance(240);
    store->record(reading(79));
    EXPECT_FALSE(std::filesystem::exists(path)) << "240 s after the store was made";
    // The wait counts from the making of the store until there has been a write: 240 + 61 = 301 s,
    // and the limit of 300 has to be exceeded.
    clock->advance(61);
    store->record(reading(78));
    ASSERT_TRUE(std::filesystem::exists(path)) << "301 s after the store was made";

    // Exactly 300 s after that write is not enough.
    const std::string written = readText(path);
    clock->advance(300);
    store->record(reading(77));
    EXPECT_EQ(readText(path), written);
    // Now 360 s have passed since the write, so this record saves.
    clock->advance(60);
    store->record(reading(76));
    EXPECT_NE(readText(path), written);
}

TEST_F(HistoryStoreTest, AddsOneHealthEntryPerDayFromSnapshotsWithCapacities) {
    auto store = makeStore();
    auto noDesign = reading(80);
    noDesign.designCapacitymAh = 0;
    auto noFull = reading(80);
    noFull.fullChargeCapacitymAh.reset();
    store->record(noDesign);
    clock->advance(60);
    store->record(noFull);
    // A snapshot without usable capacities still gives a sample; only the health entry is left
    // out. A design capacity of 0 counts as missing.
    EXPECT_EQ(store->samples().size(), 2u);
    EXPECT_TRUE(store->health().empty());

    clock->advance(60);
    store->record(reading(80));
    clock->advance(60);
    auto later = reading(79);
    later.fullChargeCapacitymAh = 4500;
    store->record(later);
    ASSERT_EQ(store->health().size(), 1u);
    // The day's first usable snapshot wins: the entry holds 4600, although 4500 came in a minute
    // later on the same day.
    EXPECT_EQ(store->health()[0], (HealthSample{utcDay(clock->now()), 4600, 5000, 120}));

    // Ten seconds into the next UTC day, which is what lets a second entry in.
    clock->set(utcDay(clock->now()) + 86400 + 10);
    // The cycle count is optional, so its absence does not stop the entry as a missing capacity
    // does.
    later.cycleCount.reset();
    store->record(later);
    ASSERT_EQ(store->health().size(), 2u);
    EXPECT_EQ(store->health()[1], (HealthSample{utcDay(clock->now()), 4500, 5000, std::nullopt}));
}

TEST_F(HistoryStoreTest, KeepsAtMost730HealthEntries) {
    const Date firstDay = utcDay(clock->now());
    {
        // Every new day would write the file; a folder that cannot be made keeps
        // those hundreds of flushed writes out of the test's time.
        writeText(folder.file("blocker"), "");
        HistoryStore store(folder.file("blocker/history.json"), clock, utcDay);
        // Days 0 to 730 make 731 entries, one over the limit, so day 0 is dropped and day 1
        // becomes the front.
        for (int day = 0; day < 731; ++day) {
            clock->set(firstDay + day * 86400.0 + 3600);
            store.record(reading(80));
        }
        ASSERT_EQ(store.health().size(), 730u);
        EXPECT_EQ(store.health().front().day, firstDay + 86400);
    }

    // A longer list in the file loads whole and is cut back with the next day's entry.
    json health = json::array();
    for (int day = 0; day < 800; ++day) {
        health.push_back({{"day", (firstDay + day * 86400.0).secondsSinceReference},
                          {"fullChargeCapacity", 4000},
                          {"designCapacity", 5000}});
    }
    writeFile(json{{"samples", json::array()}, {"health", health}}.dump());
    clock->set(firstDay + 800 * 86400.0 + 3600);
    // This store uses the fixture's own path, so it starts from the 800 entries just written and
    // not from the store above.
    auto store = makeStore();
    EXPECT_EQ(store->health().size(), 800u);
    store->record(reading(80));
    ASSERT_EQ(store->health().size(), 730u);
    // Day 800 makes 801 entries; cutting to 730 drops the 71 oldest, days 0 to 70, and leaves day
    // 71 in front.
    EXPECT_EQ(store->health().front().day, firstDay + 71 * 86400.0);
    EXPECT_EQ(store->health().back().day, firstDay + 800 * 86400.0);
}

TEST_F(HistoryStoreTest, GivesTheSamplesOfARecentWindow) {
    auto store = makeStore();
    recordRun(*store, 5, 1200, 90, 1);  // one every 20 minutes
    // The samples are at 0, 1200, 2400, 3600 and 4800 s, and the clock is at 4800. An hour back is
    // 1200, and a sample exactly on that edge counts, so four remain, from 89 down to 86.
    const auto lastHour = store->samples(3600);
    ASSERT_EQ(lastHour.size(), 4u);
    EXPECT_EQ(lastHour.front().pct, 89);
    // A window of no length still holds the sample taken at this very moment.
    EXPECT_EQ(store->samples(0).size(), 1u);
    clock->advance(3601);
    EXPECT_TRUE(store->samples(3600).empty());
}

TEST_F(HistoryStoreTest, ComputesTheDischargeRateOverKeptOnBatteryPairs) {
    struct Case {
        const char* name;
        int count;
        double spacing;
        int totalDrop;  // spread evenly over the run, from 80 %
        bool plugged;
        std::optional<double> rate;
    };
    // A rate needs more than 1200 s of kept pairs, each pair less than 900 s apart, and a charge
    // that fell. 22 samples a minute apart make 21 pairs, 1260 s or 0.35 h, so a fall of 3 gives
    // about 8.57 points an hour. Four samples 900 s apart span 2700 s, yet no pair is kept. Two
    // pairs of 899 s make 1798 s and give about 12.01.
    const Case cases[] = {
        {"exactly 1200 s of pairs", 21, 60, 2, false, std::nullopt},
        {"1260 s falling by 3", 22, 60, 3, false, 3 / 0.35},
        {"pairs 900 s apart", 4, 900, 6, false, std::nullopt},
        {"pairs 899 s apart", 3, 899, 6, false, 6 / (1798.0 / 3600)},
        {"plugged in", 40, 60, 10, true, std::nullopt},
        {"rising", 30, 60, -5, false, std::nullopt},
    };
    for (const auto& c : cases) {
        // A run longer than five minutes writes the file, and the next store would load it, so the
        // folder goes first.
        std::filesystem::remove_all(folder.file("support"));
        auto store = makeStore();
        for (int index = 0; index < c.count; ++index) {
            if (index > 0) clock->advance(c.spacing);
            // Integer division spreads the drop in whole points and reaches the full drop at the
            // last index: with 22 readings and a drop of 3, the charge steps down at 7, 14 and 21.
            store->record(reading(80 - index * c.totalDrop / (c.count - 1), c.plugged));
        }
        // Each spacing is at least a minute, so no reading may be missing here; a dropped one
        // would change the pairs the case is about.
        ASSERT_EQ(store->samples().size(), static_cast<std::size_t>(c.count)) << c.name;
        const auto rate = store->dischargeRatePerHour(24 * 3600);
        if (c.rate) {
            ASSERT_TRUE(rate) << c.name;
            EXPECT_NEAR(*rate, *c.rate, 1e-9) << c.name;
        } else {
            EXPECT_EQ(rate, std::nullopt) << c.name;
        }
        clock->advance(HistoryStore::keptSeconds * 2);
    }
}

TEST_F(HistoryStoreTest, SkipsPairsWithAPluggedInSampleAndReadsOnlyTheWindow) {
    auto store = makeStore();
    recordRun(*store, 30, 60, 90, 1);  // 29 minutes on battery, 90 -> 61
    clock->advance(60);
    store->record(reading(61, true));  // plugged in for a while
    clock->advance(60);
    store->record(reading(61, false));
    // Over the whole run: 1740 s and 29 points in the kept pairs.
    const auto whole = store->dischargeRatePerHour(24 * 3600);
    ASSERT_TRUE(whole);
    // The plugged-in sample spoils the pair before it and the pair after it. The rate is 60 points
    // an hour; counting those 120 s as well would give about 56.
    EXPECT_NEAR(*whole, 29 / (1740.0 / 3600), 1e-9);
    // The last 10 minutes hold too little time on battery.
    EXPECT_EQ(store->dischargeRatePerHour(600), std::nullopt);
}

TEST_F(HistoryStoreTest, TellsItsObserversWhenASampleIsAdded) {
    auto store = makeStore();
    int calls = 0;
    const auto token = store->addObserver([&] { ++calls; });
    store->record(reading(80));
    clock->advance(10);
    store->record(reading(80));  // not due
    EXPECT_EQ(calls, 1);
    store->removeObserver(token);
    clock->advance(60);
    // This reading is due and adds a sample, so the unchanged count is down to the removed
    // observer and not to the spacing.
    store->record(reading(79));
    EXPECT_EQ(calls, 1);
}

TEST(HistoryStoreLocationTest, TheFileLivesInTheApplicationsDataFolder) {
    const test::ScopedEnvironment home("HOME", "/home/someone");
    {
        const test::ScopedEnvironment data("XDG_DATA_HOME", "/data/place");
        EXPECT_EQ(HistoryStore::defaultFilePath(), "/data/place/halvex/history.json");
    }
    {
        // An absolute data folder wins over HOME, but a relative one is ignored and the path under
        // HOME is used.
        const test::ScopedEnvironment data("XDG_DATA_HOME", "relative/place");
        EXPECT_EQ(HistoryStore::defaultFilePath(), "/home/someone/.local/share/halvex/history.json");
    }
    const test::ScopedEnvironment data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(HistoryStore::defaultFilePath(), "/home/someone/.local/share/halvex/history.json");
}

TEST(HistoryStoreLocationTest, DaysStartAtLocalMidnight) {
    // POSIX zone strings count the offset westward, so -2 means east.
    const test::ScopedEnvironment zone("TZ", "XST-2");  // two hours east of UTC, no summer time
    struct Case {
        double unix;
        double dayStart;
    };
    // Local midnight is 22:00 UTC here. All three times fall on one UTC day, starting at
    // 1699920000, so a result worked out in UTC would fail each case.
    const Case cases[] = {
        {1700000000, 1699999200},  // 00:13 local on the 15th
        {1699999199, 1699912800},  // 23:59:59 local on the 14th
        {1699999200, 1699999200},  // midnight itself
    };
    for (const auto& c : cases) {
        EXPECT_EQ(startOfLocalDay(Date::fromUnix(c.unix)), Date::fromUnix(c.dayStart)) << c.unix;
    }
    // An infinite time has no calendar day and comes back unchanged.
    const Date far{std::numeric_limits<double>::infinity()};
    EXPECT_EQ(startOfLocalDay(far), far);
}

}  // namespace
}  // namespace halvex
