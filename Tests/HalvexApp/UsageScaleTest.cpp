/*
 * Checks how a process's usage history becomes a chart scale, and how a throttle limit becomes the
 * text and state of its badge. Two small builders turn CPU figures into samples and a throttle
 * spec into an active limit, which the tables pass to the two make functions. The scale's top is
 * 1.15 times the largest of the peak, a floor that depends on the metric, and the limit if it
 * applies to that metric.
 */
#include <gtest/gtest.h>

#include "Halvex/Energy/UsageScale.h"

namespace halvex {
namespace {

std::vector<ProcessUsage::Sample> samples(std::initializer_list<double> cpu) {
    std::vector<ProcessUsage::Sample> list;
    // One CPU figure fills all three metrics, so expected values can be worked out by hand: 30
    // gives 30 % CPU, 0.3 W and 300 of memory.
    for (const double value : cpu) list.push_back({value, value / 100, value * 10});
    return list;
}

ActiveLimit limit(ThrottleSpec spec, bool lifted = false, double held = 0) {
    ActiveLimit l;
    l.spec = spec;
    l.lifted = lifted;
    l.heldPercent = held;
    return l;
}

TEST(UsageScale, ScaleTable) {
    const ThrottleSpec cap50{ThrottleKind::cap, 50};
    // The third field is in milliwatts while the energy scale is in watts, so 1500 must appear as
    // a line at 1.5.
    const ThrottleSpec power1500{ThrottleKind::power, 50, 1500};
    const struct {
        const char* what;
        std::vector<ProcessUsage::Sample> history;
        ProcessSort sort;
        std::optional<ActiveLimit> limit;
        double top;
        std::optional<double> rule;
    } cases[] = {
        {"all zero on CPU: the floor", samples({0, 0, 0, 0}), ProcessSort::cpu, std::nullopt, 11.5,
         std::nullopt},
        {"a cap above the peak", samples({10, 30, 20, 5}), ProcessSort::cpu, limit(cap50), 57.5, 50.0},
        {"the same cap lifted: from the peak", samples({10, 30, 20, 5}), ProcessSort::cpu, limit(cap50, true),
         34.5, std::nullopt},
        {"a power cap on energy", samples({10, 30}), ProcessSort::energy, limit(power1500), 1.5 * 1.15, 1.5},
        {"a CPU cap on energy", samples({10, 30}), ProcessSort::energy, limit(cap50), 0.3 * 1.15,
         std::nullopt},
        {"a power cap on CPU", samples({10, 30}), ProcessSort::cpu, limit(power1500), 30 * 1.15,
         std::nullopt},
        {"memory never", samples({10, 30}), ProcessSort::memory, limit(cap50), 300 * 1.15, std::nullopt},
        {"energy floor", samples({1, 2}), ProcessSort::energy, std::nullopt, 0.05 * 1.15, std::nullopt},
        {"memory floor", samples({0}), ProcessSort::memory, std::nullopt, 1.15, std::nullopt},
        {"no samples", {}, ProcessSort::cpu, std::nullopt, 11.5, std::nullopt},
    };
    // A limit counts if its kind matches the metric and it is not lifted. With a peak of 30, a cap
    // of 50 gives 50 * 1.15 = 57.5, and the same cap lifted gives 30 * 1.15 = 34.5.
    for (const auto& c : cases) {
        const auto scale = UsageScale::make(c.history, c.sort, c.limit);
        EXPECT_NEAR(scale.top, c.top, 1e-9) << c.what;
        EXPECT_EQ(scale.capLine, c.rule) << c.what;
    }
}

TEST(UsageScale, CaptionPeakAndSlots) {
    auto scale = UsageScale::make(samples({10, 30, 20, 5}), ProcessSort::energy, std::nullopt);
    EXPECT_EQ(scale.caption, "Power, last 8 s");
    // The chart has 45 slots and is filled from the right, so four samples start at 45 - 4 = 41.
    EXPECT_EQ(scale.firstSlot, 41) << "four samples sit at 41 … 44";
    EXPECT_EQ(scale.peakText, "peak 300 mW");
    // The text gives the true peak, not the floor of 10 that sets the top of the scale.
    EXPECT_EQ(UsageScale::make(samples({0, 0, 0, 0}), ProcessSort::cpu, std::nullopt).peakText, "peak 0%");
    EXPECT_EQ(UsageScale::make(samples({200}), ProcessSort::memory, std::nullopt).peakText, "peak 2.0 GB");

    // Five samples more than the chart holds: the oldest five are dropped, and 45 samples two
    // seconds apart give the 90 s of the caption.
    std::vector<ProcessUsage::Sample> long_(50, ProcessUsage::Sample{1, 1, 1});
    long_.back().cpuPercent = 9;
    scale = UsageScale::make(long_, ProcessSort::cpu, std::nullopt);
    EXPECT_EQ(scale.values.size(), 45u);
    EXPECT_EQ(scale.firstSlot, 0);
    EXPECT_EQ(scale.values.back(), 9) << "the newest samples are kept";
    EXPECT_EQ(scale.caption, "CPU, last 90 s");
}

TEST(LimitBadgeLook, TextsAndForms) {
    const struct {
        const char* what;
        ActiveLimit limit;
        bool held;
        bool lifted;
        const char* text;
    } cases[] = {
        {"power cap holding back", limit({ThrottleKind::power, 50, 500}, false, 12), true, false, "500 mW"},
        {"power cap calm", limit({ThrottleKind::power, 50, 500}, false, 0.9), false, false, "500 mW"},
        {"CPU cap", limit({ThrottleKind::cap, 150}), false, false, "150%"},
        {"lifted", limit({ThrottleKind::cap, 150}, true, 40), false, true, "in front"},
        {"efficiency", limit({ThrottleKind::efficiency}), false, false, "E-cores"},
        {"pause", limit({ThrottleKind::pause}, false, 100), true, false, "pauses"},
    };
    // A small held share such as 0.9 still counts as calm, while 12 counts as held. Lifting wins
    // over holding: the lifted cap has 40 held, yet it reports held as false and shows "in front"
    // instead of its percentage.
    for (const auto& c : cases) {
        const auto look = LimitBadgeLook::make(c.limit);
        EXPECT_EQ(look.held, c.held) << c.what;
        EXPECT_EQ(look.lifted, c.lifted) << c.what;
        EXPECT_EQ(look.text, c.text) << c.what;
    }
}

}  // namespace
}  // namespace halvex
