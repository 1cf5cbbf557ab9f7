/*
 * Checks how a battery snapshot and the system's health report become the texts, fractions and
 * colours of the two analytics cards. The table tests call the AnalyticsCards functions directly,
 * without widgets, and cover absent, zero and out-of-range values. The last test passes their
 * results to real HealthCard and DetailsCard widgets and reads back what these show. When a case
 * is added, its name is what identifies it in a failure message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "HalvexUI/Analytics/AnalyticsCards.h"
#include "HalvexUI/Analytics/CardBar.h"
#include "HalvexUI/Analytics/CardRow.h"
#include "HalvexUI/Analytics/DetailsCard.h"
#include "HalvexUI/Analytics/HealthCard.h"
#include "HalvexUI/Analytics/HealthGauge.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Popover/TextLine.h"

namespace halvex {
namespace {

using AnalyticsCards::Bar;
using AnalyticsCards::Fill;

// A base reading with only voltage and current set; each test fills in the health, capacity or
// cycle values it is about.
BatterySnapshot battery() {
    BatterySnapshot s;
    s.voltageVolts = 12.6;
    s.amperageAmps = -1.234;
    return s;
}

// The 999 is a cycle count that differs from the counts in the snapshots, so a card that took its
// cycles from the report would show up: 999 lies under the 1000 mark, while the 1001 used in the
// last test lies over it.
MacOSHealthInfo report(std::optional<int> maximum, std::optional<std::string> condition) {
    return MacOSHealthInfo{maximum, std::move(condition), 999};
}

TEST(AnalyticsCardsTest, TheHealthCard) {
    struct Case {
        const char* name;
        std::optional<MacOSHealthInfo> macOS;
        std::optional<double> snapshotHealth;
        double ring;
        const char* centre;
        std::optional<double> tint;
        const char* condition;
    };
    // The report's maximum wins over the battery's own health, and a report without one still
    // supplies its condition. The ring is a share held between 0 and 1, while the centre and the
    // tint keep the real figure: 83.6 gives a ring of 0.836, a centre rounded to 84 and a tint of
    // 83.6, and 103 gives a full ring with 103 still written in it.
    const std::vector<Case> cases = {
        {"the system's report", report(87, "Normal"), 91.0, 0.87, "87", 87.0, "Normal"},
        {"no report yet: the battery's own", std::nullopt, 83.6, 0.836, "84", 83.6, ""},
        {"a report without a maximum", report(std::nullopt, "Service Recommended"), 69.4, 0.694, "69", 69.4,
         "Service Recommended"},
        {"neither", std::nullopt, std::nullopt, 0, "\u2014", std::nullopt, ""},
        {"above 100: a full ring, the figure as it is", report(103, std::nullopt), std::nullopt, 1, "103",
         103.0, ""},
        {"below 0: an empty ring", std::nullopt, -4.0, 0, "-4", -4.0, ""},
    };
    for (const auto& c : cases) {
        BatterySnapshot s = battery();
        s.healthPercent = c.snapshotHealth;
        const auto card = AnalyticsCards::health(c.macOS, s);
        EXPECT_DOUBLE_EQ(card.ring, c.ring) << c.name;
        EXPECT_EQ(card.centre, c.centre) << c.name;
        EXPECT_EQ(card.tint, c.tint) << c.name;
        EXPECT_EQ(card.condition, c.condition) << c.name;
    }
}

TEST(AnalyticsCardsTest, TheHealthCardsBars) {
    struct Case {
        const char* name;
        std::optional<int> full;
        std::optional<int> design;
        std::optional<int> cycles;
        std::optional<Bar> capacity;
        std::optional<Bar> cycleBar;
    };
    // About 0.9603, so the capacity bar is 96% full and is tinted for a health of about 96.03.
    const double worn = 4382.0 / 4563.0;
    // Cycles are drawn against 1000. Exactly 1000 fills the bar in the limit colour, and 1001
    // keeps it full but switches to the low colour. A capacity bar needs a design capacity above
    // 0, as the share is a division by it. A battery holding 5100 of 5000 mAh gets a bar capped at
    // 1, while the tint keeps the uncapped 102.
    const std::vector<Case> cases = {
        {"both", 4382, 4563, 214, Bar{"Capacity", "4382 / 4563 mAh", worn, Fill::health, worn * 100},
         Bar{"Cycles", "214 / 1000", 0.214, Fill::limit, 0}},
        {"no design capacity", 4382, std::nullopt, 1000, std::nullopt,
         Bar{"Cycles", "1000 / 1000", 1, Fill::limit, 0}},
        {"a design capacity of 0", 4382, 0, 1001, std::nullopt,
         Bar{"Cycles", "1001 / 1000", 1, Fill::low, 0}},
        {"more than designed: full, both figures", 5100, 5000, std::nullopt,
         Bar{"Capacity", "5100 / 5000 mAh", 1, Fill::health, 102}, std::nullopt},
        {"nothing known", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        BatterySnapshot s = battery();
        s.fullChargeCapacitymAh = c.full;
        s.designCapacitymAh = c.design;
        s.cycleCount = c.cycles;
        const auto card = AnalyticsCards::health(std::nullopt, s);
        // An empty optional on either side means no bar, so these lines also check that a bar is
        // left out, not just drawn empty.
        EXPECT_EQ(card.capacity, c.capacity) << c.name;
        EXPECT_EQ(card.cycles, c.cycleBar) << c.name;
    }
}

TEST(AnalyticsCardsTest, TheDetailsRows) {
    struct Case {
        const char* name;
        double volts;
        double amps;
        std::optional<int> remaining;
        std::optional<double> gauge;
        bool plugged;
        std::optional<int> adapter;
        std::vector<std::string> values;
    };
    // Whether the adapter is plugged in is decided first, so a rating of 96 W left in the snapshot
    // still reads "Not connected" on battery. A rating that is absent or 0 reads "Connected". The
    // current always carries a sign, even when it rounds to zero: 0 gives +0.00 and -0.001 gives
    // -0.00. The gauge keeps one decimal, so 64.26 reads 64.3%.
    const std::vector<Case> cases = {
        {"on battery",
         12.6,
         -1.234,
         2950,
         64.26,
         false,
         96,
         {"12.60 V \u00B7 -1.23 A", "2950 mAh", "64.3%", "Not connected"}},
        {"charging from a 96 W adapter",
         12.6,
         2,
         std::nullopt,
         std::nullopt,
         true,
         96,
         {"12.60 V \u00B7 +2.00 A", "\u2014", "\u2014", "96 W"}},
        {"an adapter without a rating",
         11.9,
         0,
         0,
         100,
         true,
         std::nullopt,
         {"11.90 V \u00B7 +0.00 A", "0 mAh", "100.0%", "Connected"}},
        {"an adapter that reports 0 W",
         12.346,
         -0.001,
         12,
         0.05,
         true,
         0,
         {"12.35 V \u00B7 -0.00 A", "12 mAh", "0.1%", "Connected"}},
    };
    for (const auto& c : cases) {
        BatterySnapshot s;
        s.voltageVolts = c.volts;
        s.amperageAmps = c.amps;
        s.remainingCapacitymAh = c.remaining;
        s.hardwarePercentage = c.gauge;
        s.isPluggedIn = c.plugged;
        s.adapterWatts = c.adapter;
        const auto rows = AnalyticsCards::details(s);
        // Must stop the test on a mismatch, because the loop below uses the row index on lists of
        // four entries.
        ASSERT_EQ(rows.size(), 4u) << c.name;
        const std::vector<std::string> titles = {"Voltage \u00B7 current", "Remaining", "Gauge charge",
                                                 "Adapter"};
        for (std::size_t index = 0; index < rows.size(); ++index) {
            EXPECT_EQ(rows[index].title, titles[index]) << c.name;
            EXPECT_EQ(rows[index].value, c.values[index]) << c.name;
        }
    }
}

TEST(AnalyticsCardsTest, TheCardsShowWhatTheyAreGiven) {
    BatterySnapshot s = battery();
    s.fullChargeCapacitymAh = 4382;
    s.designCapacitymAh = 4563;
    s.cycleCount = 1001;
    HealthCard health;
    health.set(AnalyticsCards::health(report(87, "Normal"), s));
    EXPECT_EQ(health.gauge().centre().toStdString(), "87");
    EXPECT_DOUBLE_EQ(health.gauge().share(), 0.87);
    EXPECT_EQ(health.gauge().tint(), Palette::health(87));
    EXPECT_EQ(health.condition().text().toStdString(), "Normal");
    EXPECT_FALSE(health.capacity().isHidden());
    EXPECT_EQ(health.capacity().value().toStdString(), "4382 / 4563 mAh");
    // The two bars are coloured by different rules: capacity by its health percentage, about 96.03
    // here, and cycles by whether they have passed 1000.
    EXPECT_EQ(health.capacity().fill(), Palette::health(4382.0 / 4563.0 * 100));
    EXPECT_EQ(health.cycles().fill(), Palette::low());
    EXPECT_DOUBLE_EQ(health.cycles().fraction(), 1.0);

    // The same card is filled a second time with less data, to show that set() clears the earlier
    // figures. The full charge capacity stays at 4382, yet the capacity bar goes, since it needs
    // the design capacity too.
    s.cycleCount.reset();
    s.designCapacitymAh.reset();
    s.healthPercent.reset();
    health.set(AnalyticsCards::health(std::nullopt, s));
    EXPECT_TRUE(health.capacity().isHidden());
    EXPECT_TRUE(health.cycles().isHidden());
    EXPECT_EQ(health.gauge().centre().toStdString(), "\u2014");
    EXPECT_EQ(health.gauge().share(), 0.0);
    EXPECT_EQ(health.condition().text().toStdString(), "");

    DetailsCard details;
    details.set(AnalyticsCards::details(s));
    EXPECT_EQ(details.row(0).title().toStdString(), "Voltage \u00B7 current");
    EXPECT_EQ(details.row(0).value().toStdString(), "12.60 V \u00B7 -1.23 A");
    EXPECT_EQ(details.row(3).value().toStdString(), "Not connected");
    // Plain text keeps a label from reading a value as markup, and the selection flag lets the
    // user copy it.
    EXPECT_EQ(details.row(0).valueLabel().textFormat(), Qt::PlainText);
    EXPECT_TRUE(details.row(0).valueLabel().textInteractionFlags() & Qt::TextSelectableByMouse);
}

}  // namespace
}  // namespace halvex
