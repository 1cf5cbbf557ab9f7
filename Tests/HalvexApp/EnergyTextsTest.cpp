/*
 * Feeds fixed readings to the energy formatters and compares the exact strings they return, so a
 * change of wording, rounding or unit shows up here. The summary tests start from one filled-in
 * set of inputs and alter single fields before each call, and the footer tests build their limits
 * the same way. Text that should be left out is expected as std::nullopt; only the summary's
 * detail turns into an empty string.
 */
#include <gtest/gtest.h>

#include "Halvex/Energy/EnergyFormat.h"
#include "Halvex/Energy/EnergyTexts.h"

namespace halvex {
namespace {

// Values sit just either side of each change of unit. Memory compares the unrounded number with
// 1024, so 1023.6 rounds up to "1024 MB" and does not become "1.0 GB". Power leaves milliwatts at
// 0.995, where one decimal of a watt already reads "1.0 W"; 0.994 still gives "994 mW".
TEST(EnergyFormat, UnitIsChosenOnTheValue) {
    const struct {
        double megabytes;
        const char* text;
    } sizes[] = {{1023.4, "1023 MB"}, {1023.6, "1024 MB"}, {1024, "1.0 GB"}, {0, "0 MB"}, {2560, "2.5 GB"}};
    for (const auto& c : sizes) EXPECT_EQ(EnergyFormat::memory(c.megabytes), c.text) << c.megabytes;
    const struct {
        double watts;
        const char* text;
    } powers[] = {{0.994, "994 mW"}, {0.995, "1.0 W"}, {0, "0 mW"}, {12.34, "12.3 W"}};
    for (const auto& c : powers) EXPECT_EQ(EnergyFormat::watts(c.watts), c.text) << c.watts;
}

EnergySummary::Inputs loadedEnergy() {
    EnergySummary::Inputs in;
    in.loaded = true;
    in.totalWatts = 3;
    in.totalCPU = 150;
    in.maxCap = 800;
    in.installedMB = 16384;
    return in;
}

// The caption has two independent parts, and with neither there is no caption. The share is 3 W
// over the system's draw, so 12 W gives 25%, while 2 W would give 150% and is held at 100. The
// battery part needs a rate of at least 0.5 and no adapter; exactly 0.5 passes that check yet
// prints as "0%", because the tie rounds to even.
TEST(EnergySummary, CaptionTable) {
    const struct {
        const char* what;
        std::optional<double> system;
        bool plugged;
        std::optional<double> perHour;
        std::optional<std::string> caption;
    } cases[] = {
        {"both parts", 12.0, false, 4.4,
         "About 25% of the 12.0 W this Mac is drawing \u00b7 4% of the battery per hour."},
        {"on the adapter no rate", 12.0, true, 4.4, "About 25% of the 12.0 W this Mac is drawing."},
        {"0.5 W or less is no draw", 0.5, false, 4.4, "4% of the battery per hour."},
        {"no system power", std::nullopt, false, 0.5, "0% of the battery per hour."},
        {"a rate under 0.5 is left out", std::nullopt, false, 0.49, std::nullopt},
        {"no rate known", std::nullopt, false, std::nullopt, std::nullopt},
        {"never above 100", 2.0, true, std::nullopt, "About 100% of the 2.0 W this Mac is drawing."},
    };
    for (const auto& c : cases) {
        // Fresh inputs for each row, so a value set by one case can't reach the next.
        auto in = loadedEnergy();
        in.systemPowerWatts = c.system;
        in.pluggedIn = c.plugged;
        in.batteryPercentPerHour = c.perHour;
        EXPECT_EQ(EnergySummary::make(in).caption, c.caption) << c.what;
    }
}

// The steps share one set of inputs and build on each other: the memory sort set midway is still
// in force when the swap figure changes and when loading is undone.
TEST(EnergySummary, ValuesByMetricAndBeforeTheFirstSample) {
    auto in = loadedEnergy();
    auto summary = EnergySummary::make(in);
    EXPECT_EQ(summary.value, "3.0 W");
    EXPECT_EQ(summary.label, "CPU power");
    EXPECT_EQ(summary.detail, "150% of 800% CPU");
    EXPECT_DOUBLE_EQ(summary.fill, 150.0 / 800);

    in.sort = ProcessSort::memory;
    in.totalMemoryMB = 2048;
    // Less than a megabyte of swap is worded as nothing, not as "1 MB".
    in.swapMB = 0.9;
    summary = EnergySummary::make(in);
    EXPECT_EQ(summary.value, "2.0 GB");
    EXPECT_EQ(summary.label, "memory footprint");
    EXPECT_EQ(summary.detail, "of 16.0 GB installed");
    EXPECT_EQ(summary.caption,
              "Your own apps and processes, compressed and swapped memory included. Nothing is in swap.");
    in.swapMB = 512;
    EXPECT_EQ(EnergySummary::make(in).caption,
              "Your own apps and processes, compressed and swapped memory included. 512 MB is in swap.");

    // All the figures stay filled in, which shows that the dash and the missing caption depend on
    // the loaded flag and not on zero readings.
    in.loaded = false;
    summary = EnergySummary::make(in);
    EXPECT_EQ(summary.value, "\u2013");
    EXPECT_EQ(summary.detail, "");
    EXPECT_EQ(summary.caption, std::nullopt);
}

ActiveLimit limit(double held, bool lifted) {
    ActiveLimit l;
    l.heldPercent = held;
    l.lifted = lifted;
    return l;
}

TEST(EnergyTexts, FooterAndRules) {
    EXPECT_EQ(EnergyTexts::footerStatus({}, ProcessGrouping::apps), "Apps, helpers included");
    EXPECT_EQ(EnergyTexts::footerStatus({}, ProcessGrouping::processes), "Every process on its own");
    // A lifted limit still counts as limited but not as slowed, whatever its held share: of 0, 5
    // and a lifted 50, only the 5 is being slowed. Below, 0.9 is too little to count, and the
    // second part is dropped when its count is zero.
    EXPECT_EQ(
        EnergyTexts::footerStatus({limit(0, false), limit(5, false), limit(50, true)}, ProcessGrouping::apps),
        "3 limited \u00b7 1 being slowed");
    EXPECT_EQ(EnergyTexts::footerStatus({limit(0.9, false), limit(0, false), limit(0, true)},
                                        ProcessGrouping::apps),
              "3 limited");
    EXPECT_EQ(EnergyTexts::rulesTitle(0), "Rules");
    EXPECT_EQ(EnergyTexts::rulesTitle(3), "Rules (3)");
}

TEST(EnergyTexts, RowTextsForOneProcessAndForAnApp) {
    ProcessUsage one;
    one.name = "tool";
    one.cpuPercent = 12.4;
    one.memoryMB = 300;
    one.processCount = 1;
    EXPECT_EQ(EnergyTexts::subtitle(one), "12% CPU \u00b7 300 MB");
    EXPECT_EQ(EnergyTexts::quitLabel(one), "Quit");
    EXPECT_EQ(EnergyTexts::quitHelp(one), "Quit tool");
    EXPECT_EQ(EnergyTexts::forceHelp(one), "Force quit: unsaved work is lost");

    // Copied from the single process so that only the name and count differ. A count of 4 includes
    // the app itself, hence "its 3 helper processes" but "Quit all 4".
    ProcessUsage app = one;
    app.name = "Editor";
    app.processCount = 4;
    EXPECT_EQ(EnergyTexts::subtitle(app), "12% \u00b7 300 MB \u00b7 4 proc");
    EXPECT_EQ(EnergyTexts::quitLabel(app), "Quit all 4");
    EXPECT_EQ(EnergyTexts::quitHelp(app), "Quit Editor and its 3 helper processes");
    EXPECT_EQ(EnergyTexts::forceHelp(app), "Force quit the app and every helper: unsaved work is lost");
    EXPECT_EQ(EnergyTexts::busiestHeading(app), "Busiest of its 4 processes");

    EXPECT_EQ(EnergyTexts::batteryFact(std::nullopt), std::nullopt);
    // A known but tiny rate is shown as below 0.1 so it doesn't read as zero; from 0.05 up,
    // rounding already gives 0.1.
    EXPECT_EQ(EnergyTexts::batteryFact(0.049), "<0.1%/h");
    EXPECT_EQ(EnergyTexts::batteryFact(0.05), "0.1%/h");
    EXPECT_EQ(EnergyTexts::batteryFact(3.46), "3.5%/h");
}

TEST(EnergyTexts, LimitButtonNamesTheKind) {
    EXPECT_EQ(EnergyTexts::limitButton(std::nullopt), "Limit");
    const struct {
        ThrottleSpec spec;
        // The last number is in milliwatts and picks the unit: 1500 reads "1.5 W", 500 reads "500
        // mW". The 50 before it only fills the cap's place and does not appear in a power limit's
        // text.
        const char* text;
    } cases[] = {{{ThrottleKind::efficiency}, "E-cores"},
                 {{ThrottleKind::cap, 150}, "150%"},
                 {{ThrottleKind::power, 50, 1500}, "1.5 W"},
                 {{ThrottleKind::power, 50, 500}, "500 mW"},
                 {{ThrottleKind::pause}, "pauses"}};
    for (const auto& c : cases) {
        ActiveLimit l;
        l.spec = c.spec;
        EXPECT_EQ(EnergyTexts::limitButton(l), c.text);
    }
}

}  // namespace
}  // namespace halvex
