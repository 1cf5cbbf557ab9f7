/*
 * Checks the pure decisions behind offering a limit for a process: which kinds to offer, which
 * value to start from, how a slider position maps to a step, and what text explains the result.
 * The kinds depend on the sorted metric and the process's own limit. Choosing one builds a spec
 * from that limit or, without one, from measured use. Half of the measured use picks the step,
 * with separate handling for light use and short step lists. Inputs are passed in directly, so the
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Halvex/Energy/LimitChoices.h"

namespace halvex {
namespace {

using Steps = std::vector<std::int64_t>;

// Builds a limit around one spec. The fixed name matters to the note for a covering limit, which
// prints it. A call such as own({K::cap}) leaves the remaining spec members at their defaults.
ActiveLimit own(ThrottleSpec spec, bool fromRule = false) {
    ActiveLimit l;
    l.name = "Editor";
    l.spec = spec;
    l.fromRule = fromRule;
    return l;
}

TEST(LimitChoices, SuggestedCapHalvesWhatItUses) {
    const Steps eightCores = ThrottleSpec::capSteps(8);
    // From 60 up, the result is the largest step not above half the use, but at least 50. So 230
    // halves to 115 and gives 100, while 80 halves to 40 and is raised to 50. Below 60 halving is
    // dropped and 100 is offered, which is why 59.9 gets a higher cap than 60. The huge value
    // stops at the last step for eight cores, 600.
    const struct {
        double cpu;
        std::int64_t cap;
    } cases[] = {{40, 100}, {59.9, 100}, {60, 50},   {80, 50},  {149, 50},
                 {150, 75}, {230, 100},  {700, 300}, {1e9, 600}};
    for (const auto& c : cases) EXPECT_EQ(LimitChoices::suggestedCap(c.cpu, eightCores), c.cap) << c.cpu;
    EXPECT_EQ(LimitChoices::suggestedCap(40, ThrottleSpec::capSteps(1)), 75) << "100 is no step on one core";
    // An empty step list still has to yield a usable cap, so nothing may index into the list
    // unchecked.
    EXPECT_EQ(LimitChoices::suggestedCap(40, {}), 50);
    EXPECT_EQ(LimitChoices::suggestedCap(150, Steps{100, 200}), 100) << "below every step: the smallest";
}

TEST(LimitChoices, SuggestedPowerHalvesWhatItDraws) {
    // Watts go in and milliwatts come out: 3 W halves to 1500 mW, and 30 W halves to 15000 and
    // drops to the 12000 step. Very small draws get 1000 instead of a half, so 0.39 gives 1000 but
    // 0.45 gives 100.
    const struct {
        double watts;
        std::int64_t milliwatts;
    } cases[] = {{0.3, 1000}, {0.39, 1000}, {0.45, 100}, {3, 1500}, {30, 12000}, {0.1, 1000}};
    for (const auto& c : cases) {
        EXPECT_EQ(LimitChoices::suggestedPower(c.watts, ThrottleSpec::powerSteps()), c.milliwatts) << c.watts;
    }
    // Unlike the cap, a half below every step does not take the smallest step: 200 mW against a
    // lone 500 gives 100, a value outside the list.
    EXPECT_EQ(LimitChoices::suggestedPower(0.4, Steps{500}), 100) << "below every step";
}

// Efficiency comes first, then power for the energy metric or cap for the others. The kind of the
// process's own limit is appended if it is not there yet, so the current choice stays selectable
// and is not listed twice.
TEST(LimitChoices, KindsFollowTheMetricAndTheOwnLimit) {
    using K = ThrottleKind;
    EXPECT_EQ(LimitChoices::kinds(ProcessSort::energy, std::nullopt),
              (std::vector<K>{K::efficiency, K::power}));
    EXPECT_EQ(LimitChoices::kinds(ProcessSort::cpu, std::nullopt), (std::vector<K>{K::efficiency, K::cap}));
    EXPECT_EQ(LimitChoices::kinds(ProcessSort::memory, std::nullopt),
              (std::vector<K>{K::efficiency, K::cap}));
    EXPECT_EQ(LimitChoices::kinds(ProcessSort::energy, own({K::cap})),
              (std::vector<K>{K::efficiency, K::power, K::cap}));
    EXPECT_EQ(LimitChoices::kinds(ProcessSort::cpu, own({K::pause})),
              (std::vector<K>{K::efficiency, K::cap, K::pause}));
    EXPECT_EQ(LimitChoices::kinds(ProcessSort::cpu, own({K::efficiency})),
              (std::vector<K>{K::efficiency, K::cap}));
}

TEST(LimitChoices, SelectingCarriesTheOtherValuesOver) {
    ProcessUsage process;
    process.cpuPercent = 80;
    process.watts = 0.3;
    EXPECT_EQ(LimitChoices::specFor(ThrottleKind::cap, process, std::nullopt),
              (ThrottleSpec{ThrottleKind::cap, 50, 1000}));
    process.cpuPercent = 40;
    // The expected cap is computed rather than written out because light use can give 100 or 75,
    // depending on the available steps.
    EXPECT_EQ(LimitChoices::specFor(ThrottleKind::cap, process, std::nullopt).cap,
              LimitChoices::suggestedCap(40, ThrottleSpec::capSteps()));
    // Only the chosen kind's value is suggested from use. The cap stays at 50 here although 40%
    // use would suggest a higher one.
    EXPECT_EQ(LimitChoices::specFor(ThrottleKind::power, process, std::nullopt),
              (ThrottleSpec{ThrottleKind::power, 50, 1000}));
    EXPECT_EQ(LimitChoices::specFor(ThrottleKind::efficiency, process, std::nullopt),
              (ThrottleSpec{ThrottleKind::efficiency, 50, 1000}));

    // With an existing limit its values win over suggestions, so switching kinds and back does not
    // lose 75%, 2000 mW or the lift flag.
    const auto power = own({ThrottleKind::power, 75, 2000, true});
    EXPECT_EQ(LimitChoices::specFor(ThrottleKind::power, process, power), power.spec)
        << "the same kind again";
    const auto cap = LimitChoices::specFor(ThrottleKind::cap, process, power);
    EXPECT_EQ(cap.milliwatts, 2000);
    EXPECT_TRUE(cap.liftInFront);
    EXPECT_EQ(LimitChoices::specFor(ThrottleKind::efficiency, process, power),
              (ThrottleSpec{ThrottleKind::efficiency, 75, 2000, true}));
}

TEST(LimitChoices, SliderStepsNearestAndChosen) {
    const Steps caps{10, 25, 50, 75, 100, 150, 200};
    // A tie goes to the lower step: 125 is 25 away from both 100 and 150 and gives index 4. The
    // pair 62 and 63 straddles the midpoint 62.5 between 50 and 75.
    const struct {
        std::int64_t value;
        std::size_t index;
    } nearest[] = {{60, 2}, {125, 4}, {5000, 6}, {0, 0}, {50, 2}, {62, 2}, {63, 3}};
    for (const auto& c : nearest) EXPECT_EQ(LimitChoices::nearestStep(caps, c.value), c.index) << c.value;
    EXPECT_EQ(LimitChoices::stepAt(caps, 2.4), 50);
    EXPECT_EQ(LimitChoices::stepAt(caps, 2.6), 75);
    EXPECT_EQ(LimitChoices::stepAt(caps, -3), 10);
    EXPECT_EQ(LimitChoices::stepAt(caps, 99), 200);
    // NaN compares false with everything, so clamping alone might not catch it. It must land on
    // the first step before being turned into an index.
    EXPECT_EQ(LimitChoices::stepAt(caps, std::nan("")), 10);
}

// The arguments are the own limit, the covering limit, the metric and the process count. The
// "shared by all" phrase appears only in the cases with more than one process, and without any
// limit the metric decides whether a power cap or a CPU cap is described.
TEST(LimitChoices, Notes) {
    EXPECT_EQ(
        LimitChoices::note(own({ThrottleKind::cap, 50}), std::nullopt, ProcessSort::cpu, 3),
        "At most 50% of one core, shared by all 3 processes. It runs at full speed below that, and is only "
        "slowed, in slices of a few milliseconds, while it tries to use more.");
    EXPECT_EQ(
        LimitChoices::note(own({ThrottleKind::cap, 50}), std::nullopt, ProcessSort::cpu, 1),
        "At most 50% of one core. It runs at full speed below that, and is only slowed, in slices of a few "
        "milliseconds, while it tries to use more.");
    EXPECT_EQ(
        LimitChoices::note(own({ThrottleKind::power, 50, 1500}), std::nullopt, ProcessSort::energy, 2),
        "At most 1.5 W of CPU power, shared by all 2 processes. It runs untouched below that, and is only "
        "slowed, in slices of a few milliseconds, while it draws more. GPU, display and radio power can't be "
        "measured per app, so it isn't counted.");
    EXPECT_EQ(
        LimitChoices::note(std::nullopt, own({ThrottleKind::cap, 75}), ProcessSort::energy, 1),
        "Covered by the limit on Editor (Max 75% CPU). Choosing a limit here gives this process its own.");
    EXPECT_EQ(LimitChoices::note(std::nullopt, std::nullopt, ProcessSort::energy, 1),
              "No limit. A power cap leaves it fully responsive until it draws more than the cap.");
    EXPECT_EQ(LimitChoices::note(std::nullopt, std::nullopt, ProcessSort::memory, 1),
              "No limit. A CPU cap leaves it fully responsive until it goes over the cap.");
    EXPECT_EQ(LimitChoices::chipTitle(ThrottleKind::pause), "Pause in back");
}

}  // namespace
}  // namespace halvex
