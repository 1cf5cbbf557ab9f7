/*
 * Checks how the menu bar style is named, stored as JSON, read back and converted from an older
 * pair of settings. Reading is tolerant per key: a missing or unusable value takes its default
 * while its neighbours are kept, and only a value that is not an object is refused as a whole. The
 * round trip walks every combination of the listed cases and flags, so it relies on the same lists
 * whose order and names are checked first. Changing a raw name breaks the reading of settings
 * already stored under it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>
#include <vector>

#include "Halvex/MenuBar/MenuBarConfig.h"

namespace halvex {
namespace {

using nlohmann::json;
using Battery = MenuBarConfig::Battery;
using Layout = MenuBarConfig::Layout;
using Fill = MenuBarConfig::Fill;

// Collects the names in array order, so one vector comparison catches a renamed, missing, added or
// moved case. The array size is a template parameter, which lets one helper serve lists of
// different lengths.
template <typename Case, std::size_t count>
std::vector<std::string> rawValues(const std::array<Case, count>& cases) {
    std::vector<std::string> raws;
    for (const Case item : cases) raws.emplace_back(rawValue(item));
    return raws;
}

TEST(MenuBarConfigTest, CasesAreListedInOrderAndNamedExactly) {
    EXPECT_EQ(rawValues(MenuBarConfig::allBatteries),
              (std::vector<std::string>{"none", "standard", "large", "numberInside"}));
    EXPECT_EQ(rawValues(MenuBarConfig::allLayouts), (std::vector<std::string>{"inline", "stacked"}));
    EXPECT_EQ(rawValues(MenuBarConfig::allFills), (std::vector<std::string>{"color", "monochrome"}));

    EXPECT_EQ(menuBarBattery("numberInside"), Battery::numberInside);
    // The enumerator carries an underscore because inline is a C++ keyword. The stored text is
    // plain "inline", and the enumerator's spelling is rejected below.
    EXPECT_EQ(menuBarLayout("inline"), Layout::inline_);
    EXPECT_EQ(menuBarFill("monochrome"), Fill::monochrome);
    // Matching is exact and case-sensitive. Each text goes to all three parsers, none of which may
    // accept it.
    for (const char* raw : {"Standard", "NONE", "numberinside", "", "inline_"}) {
        EXPECT_EQ(menuBarBattery(raw), std::nullopt) << raw;
        EXPECT_EQ(menuBarLayout(raw), std::nullopt) << raw;
        EXPECT_EQ(menuBarFill(raw), std::nullopt) << raw;
    }
}

TEST(MenuBarConfigTest, ReadsEachKeyOnItsOwn) {
    const MenuBarConfig defaults;
    // Every field differs from its default, so a key that is not read shows up as a mismatch. The
    // braces fill fields by position: battery, percent, watts, temperature, layout, fill.
    // Reordering the struct would silently swap the flags.
    const MenuBarConfig everyKey{Battery::numberInside, false, true, true, Layout::stacked, Fill::monochrome};
    struct Case {
        const char* json;
        MenuBarConfig expected;
    };
    // No type is converted: the number 2 is not taken as a battery index, the text "false" does
    // not turn the percentage off, and 1 does not turn watts on. In the mixed case the bad
    // percentage 7 falls back to true while the valid battery "none" survives, and the unknown key
    // is ignored.
    const Case cases[] = {
        {R"({})", defaults},
        {R"({"battery":"numberInside","showPercent":false,"showWatts":true,"showTemperature":true,
             "layout":"stacked","fill":"monochrome"})",
         everyKey},
        {R"({"battery":"Large"})", defaults},
        {R"({"battery":2})", defaults},
        {R"({"battery":null})", defaults},
        {R"({"showPercent":null})", defaults},
        {R"({"showPercent":"false"})", defaults},
        {R"({"showWatts":"true"})", defaults},
        {R"({"showWatts":1})", defaults},
        {R"({"layout":"Stacked","fill":["monochrome"]})", defaults},
        // One bad key keeps every good one.
        {R"({"battery":"none","showPercent":7,"showWatts":true,"showTemperature":{},
             "layout":"stacked","fill":"grey","extra":true})",
         MenuBarConfig{Battery::none, true, true, false, Layout::stacked, Fill::color}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuBarConfig::fromJSON(json::parse(c.json)), c.expected) << c.json;
    }
}

TEST(MenuBarConfigTest, OnlyAValueThatIsNotAnObjectFailsToRead) {
    // An empty array is refused although an empty object is accepted and gives the defaults.
    for (const char* text : {"null", "3", R"("standard")", "[]", "true"}) {
        EXPECT_EQ(MenuBarConfig::fromJSON(json::parse(text)), std::nullopt) << text;
    }
}

TEST(MenuBarConfigTest, WritesAllSixKeysAndReadsEveryConfigBack) {
    EXPECT_EQ(MenuBarConfig{}.toJSON(), json::parse(R"({"battery":"standard","showPercent":true,
        "showWatts":false,"showTemperature":false,"layout":"inline","fill":"color"})"));

    std::unordered_set<MenuBarConfig> seen;
    for (const Battery battery : MenuBarConfig::allBatteries) {
        for (const Layout layout : MenuBarConfig::allLayouts) {
            for (const Fill fill : MenuBarConfig::allFills) {
                // The three low bits stand for percent, watts and temperature. For example, flags
                // 5 is binary 101, so percent and temperature are on and watts is off.
                for (int flags = 0; flags < 8; ++flags) {
                    const MenuBarConfig config{battery,          (flags & 1) != 0, (flags & 2) != 0,
                                               (flags & 4) != 0, layout,           fill};
                    // Going through text and back tests what would really be stored, not just the
                    // in-memory JSON value.
                    const json stored = json::parse(config.toJSON().dump());
                    // All six keys are written even when they hold defaults, so a stored style
                    // keeps its meaning if a default changes later.
                    EXPECT_EQ(stored.size(), 6u);
                    EXPECT_EQ(MenuBarConfig::fromJSON(stored), config) << stored.dump();
                    seen.insert(config);
                }
            }
        }
    }
    // Equal configs hash alike and the hash tells every distinct config apart.
    EXPECT_EQ(seen.size(), 4u * 2u * 2u * 8u);
}

TEST(MenuBarConfigTest, MapsTheOlderStyleAndPercentageFlag) {
    struct Case {
        int style;
        bool showPercentage;
        Battery battery;
        bool showPercent;
    };
    // Style 0 gives the large battery and style 2 gives the percentage alone, both whatever the
    // flag says. Any other number here, including 7 and -1, behaves like style 1, where the flag
    // decides: true gives the standard battery with a percentage, false gives the large battery
    // without one.
    const Case cases[] = {
        {0, true, Battery::large, false},   {0, false, Battery::large, false},
        {2, false, Battery::none, true},    {2, true, Battery::none, true},
        {1, true, Battery::standard, true}, {1, false, Battery::large, false},
        {7, true, Battery::standard, true}, {-1, false, Battery::large, false},
    };
    for (const auto& c : cases) {
        const auto config = MenuBarConfig::legacy(c.style, c.showPercentage);
        EXPECT_EQ(config,
                  (MenuBarConfig{c.battery, c.showPercent, false, false, Layout::inline_, Fill::color}))
            << "style " << c.style << ", percentage " << c.showPercentage;
    }
    // The settings' own defaults give the plain default style.
    EXPECT_EQ(MenuBarConfig::legacy(1, true), MenuBarConfig{});
}

}  // namespace
}  // namespace halvex
