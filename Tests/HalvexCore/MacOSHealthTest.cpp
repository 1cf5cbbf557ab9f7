/*
 * Checks how MacOSHealthQuery turns profiler text into a maximum capacity, a condition and a cycle
 * count, and how it caches the result. The parse cases call the parser directly, while the cache
 * tests supply the text from a lambda and the time from a manual clock, so the test decides how
 * old a report is. A further test uses a second thread to show that the cache answers during a
 * run. The last one goes through BatteryReader and has it run a script inside the simulated
 * laptop's root.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "HalvexCore/Battery/BatteryReader.h"
#include "HalvexCore/Battery/MacOSHealthQuery.h"
#include "Support/PollUntil.h"
#include "Support/SimulatedLaptop.h"

namespace halvex {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type, outside the unnamed one. The condition is quoted so that an empty one differs from an
// absent one, which prints as a dash.
void PrintTo(const MacOSHealthInfo& info, std::ostream* out) {
    *out << "{max=" << (info.maximumCapacityPercent ? std::to_string(*info.maximumCapacityPercent) : "-")
         << " condition=" << (info.condition ? "\"" + *info.condition + "\"" : "-")
         << " cycles=" << (info.cycleCount ? std::to_string(*info.cycleCount) : "-") << "}";
}

namespace {

MacOSHealthInfo health(std::optional<int> maximum, std::optional<std::string> condition,
                       std::optional<int> cycles) {
    return {maximum, std::move(condition), cycles};
}

TEST(MacOSHealthTest, TheProfilersLinesGiveTheFigures) {
    struct Case {
        std::string output;
        // Absent only for output that is not valid UTF-8; text that decodes but holds no figure
        // gives a present value with absent fields.
        std::optional<MacOSHealthInfo> info;
    };
    // The last line with a given label wins even when its value is no number, so 90% followed by
    // "worn" leaves no maximum. A cycle count of 99999999999 does not fit an int and is dropped
    // instead of being clamped.
    const Case cases[] = {
        {"Power:\n\n    Battery Information:\n\n      Health Information:\n          Cycle Count: 187\n"
         "          Condition: Normal\n          Maximum Capacity: 93%\n",
         health(93, "Normal", 187)},
        {"Maximum Capacity: 87%\nCondition: Service Recommended\n", health(87, "Service Recommended", {})},
        {"Maximum Capacity: +87%\n", health(87, {}, {})},
        {"Maximum Capacity: -5%%\n", health(-5, {}, {})},
        // Only the percent signs go; a blank before one leaves no number.
        {"Maximum Capacity: 87 %\n", health({}, {}, {})},
        {"Maximum Capacity: %\nCycle Count:\n", health({}, {}, {})},
        {"Maximum Capacity: 0x57%\nCycle Count: twelve\n", health({}, {}, {})},
        {"Cycle Count: 99999999999\n", health({}, {}, {})},
        // Lines end at "\n" and lose only blanks and tabs: a carriage return stays.
        {"Maximum Capacity: 87%\r\nCondition: Normal\r\nCycle Count: 5\r\n", health({}, "Normal\r", {})},
        {"\t Cycle Count:\t 12 \t\n  Condition:\n", health({}, "", 12)},
        {"Condition: Condition: Normal\n", health({}, "Normal", {})},
        {"Maximum Capacity: 90%\nMaximum Capacity: 80%\n", health(80, {}, {})},
        {"Maximum Capacity: 90%\nMaximum Capacity: worn\n", health({}, {}, {})},
        {"x Maximum Capacity: 90%\n", health({}, {}, {})},
        {"garbage \x01\x02 without a single figure", health({}, {}, {})},
        {"", health({}, {}, {})},
        {"Maximum Capacity: 90%\n\xFF\xFE\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MacOSHealthQuery::parse(c.output), c.info) << c.output;
}

class MacOSHealthCacheTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::optional<std::string> output = "Maximum Capacity: 90%\n";
    int runs = 0;
    // Members initialize in declaration order, so clock has to stand above the query that takes
    // it. The lambda reads output at each run, which lets a test choose the next report by
    // assigning it.
    MacOSHealthQuery query{clock, [this] {
                               ++runs;
                               return output;
                           }};
};

TEST_F(MacOSHealthCacheTest, TheProfilerRunsAtMostOncePerMaximumAge) {
    EXPECT_EQ(query.get(600), health(90, {}, {}));
    // A report is fresh while its age is below the maximum: at 599 the cached 90 is returned
    // although the profiler would now say 80, and at 600 it runs again.
    clock->advance(599);
    output = "Maximum Capacity: 80%\n";
    EXPECT_EQ(query.get(600), health(90, {}, {}));
    EXPECT_EQ(runs, 1);
    clock->advance(1);
    EXPECT_EQ(query.get(600), health(80, {}, {}));
    EXPECT_EQ(runs, 2);
    // An age of 0 is not below a maximum of 0, so this call runs the profiler even right after a
    // report.
    EXPECT_EQ(query.get(0), health(80, {}, {}));
    EXPECT_EQ(runs, 3);
}

TEST_F(MacOSHealthCacheTest, AFailedRunKeepsTheCacheAndItsAge) {
    EXPECT_EQ(query.get(600), health(90, {}, {}));
    clock->advance(601);
    output = std::nullopt;  // the profiler cannot start
    EXPECT_EQ(query.get(600), health(90, {}, {}));
    EXPECT_EQ(query.get(600), health(90, {}, {}));
    EXPECT_EQ(runs, 3);  // still stale, so each call tries again
    output = "\xC3(";    // not UTF-8
    EXPECT_EQ(query.get(600), health(90, {}, {}));
    output = "nothing to see\n";
    EXPECT_EQ(query.get(600), health({}, {}, {}));  // a run without figures still counts
    EXPECT_EQ(query.get(600), health({}, {}, {}));
    // Run four gave the undecodable text and run five the report without figures, which the last
    // call then found fresh.
    EXPECT_EQ(runs, 5);
}

TEST_F(MacOSHealthCacheTest, WithoutACacheAFailedRunGivesNothing) {
    output = std::nullopt;
    EXPECT_EQ(query.get(600), std::nullopt);
}

TEST(MacOSHealthConcurrencyTest, TheCacheServesOthersWhileTheProfilerRuns) {
    auto clock = std::make_shared<ManualClock>();
    std::promise<void> otherCallDone;
    auto done = otherCallDone.get_future();
    std::atomic<int> runs = 0;
    // The second run holds the profiler open until the main thread has made its own call. Should
    // that call block behind the run, the wait ends after ten seconds and the value comparison
    // fails, so the test does not hang.
    MacOSHealthQuery query(clock, [&]() -> std::optional<std::string> {
        if (++runs == 2)
            done.wait_for(std::chrono::seconds(10));  // the second run waits for the other caller
        return "Cycle Count: " + std::to_string(runs.load()) + "\n";
    });
    ASSERT_EQ(query.get(600), health({}, {}, 1));
    std::thread refresher([&] { EXPECT_EQ(query.get(0), health({}, {}, 2)); });
    // The counter reaches 2 before the wait begins, so success here means the refresher is inside
    // the run. On a timeout the thread is released and joined before FAIL() returns, because
    // destroying a joinable std::thread ends the program.
    if (!test::pollUntil(30, [&] { return runs >= 2; })) {
        otherCallDone.set_value();
        refresher.join();
        FAIL() << "a call that wants a fresh report never ran the profiler";
    }
    EXPECT_EQ(query.get(600), health({}, {}, 1));  // served from the cache, not blocked behind the run
    otherCallDone.set_value();
    // Joining first ensures that the second report is stored before it is asked for.
    refresher.join();
    EXPECT_EQ(query.get(600), health({}, {}, 2));
}

TEST(MacOSHealthProfilerTest, TheSystemProfilerOfTheLaptopIsAskedAndRemembered) {
    test::SimulatedLaptop laptop;
    const auto first = BatteryReader::macOSHealth(0);
    EXPECT_EQ(first, health(93, "Normal", 187));

    const std::string tool = laptop.rootPath() + "/usr/sbin/system_profiler";
    std::filesystem::remove(tool);
    {
        // The block closes the stream, so the script is fully written before it is run. The new
        // file cannot be executed until chmod sets its mode.
        std::ofstream script(tool);
        script << "#!/bin/sh\nprintf 'Maximum Capacity: 87%%\\nCondition: Service Recommended\\n'\n";
    }
    ::chmod(tool.c_str(), 0755);
    EXPECT_EQ(BatteryReader::macOSHealth(3600), first);  // fresh enough: the tool is not run
    EXPECT_EQ(BatteryReader::macOSHealth(0), health(87, "Service Recommended", {}));

    // With the tool gone the run fails, and the last report is returned even for a maximum age of
    // 0.
    std::filesystem::remove(tool);
    EXPECT_EQ(BatteryReader::macOSHealth(0), health(87, "Service Recommended", {}));
}

}  // namespace
}  // namespace halvex
