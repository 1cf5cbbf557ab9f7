/*
 * Checks the choices offered for editing a rule and the making of a new one. The builders take the
 * rule and, for caps and powers, a list of steps; the rule's own value is added where it is
 * missing, so that its current setting can be found among the entries.
 */
#include <gtest/gtest.h>

#include "Halvex/Energy/RuleChoices.h"

namespace halvex {
namespace {

using Steps = std::vector<std::int64_t>;

ProcessRule ruleOf(ThrottleKind kind, std::int64_t cap = 50, std::int64_t milliwatts = 1000,
                   bool liftInFront = false) {
    ProcessRule rule;
    rule.name = "Editor";
    rule.spec = ThrottleSpec{kind, cap, milliwatts, liftInFront};
    return rule;
}

std::vector<std::string> titles(const std::vector<RuleChoices::LimitEntry>& entries) {
    std::vector<std::string> out;
    // An entry without a spec is a separator. It becomes a dash here, so the expected lists fix
    // its place too.
    for (const auto& e : entries) out.push_back(e.spec ? e.title : "—");
    return out;
}

TEST(RuleChoices, ARulesOwnValueJoinsItsStepsOnlyForItsKind) {
    // The steps come in rising and the choices go out falling: 600 is last in caps but first in
    // the result. A cap of 1600 goes in front of it, while on a power rule the same number is
    // ignored.
    const Steps caps = ThrottleSpec::capSteps(7);
    ASSERT_EQ(caps.back(), 600);
    EXPECT_EQ(RuleChoices::caps(ruleOf(ThrottleKind::cap, 1600), caps).front(), 1600);
    EXPECT_EQ(RuleChoices::caps(ruleOf(ThrottleKind::power, 1600), caps).front(), 600);
    EXPECT_EQ(RuleChoices::caps(ruleOf(ThrottleKind::cap, 50), caps).size(), caps.size()) << "no duplicate";
    const Steps powers =
        RuleChoices::powers(ruleOf(ThrottleKind::power, 50, 750), ThrottleSpec::powerSteps());
    const auto at = std::find(powers.begin(), powers.end(), 750);
    ASSERT_NE(at, powers.end());
    EXPECT_EQ(*(at - 1), 1000);
    EXPECT_EQ(*(at + 1), 500);
    EXPECT_EQ(RuleChoices::powers(ruleOf(ThrottleKind::cap, 50, 750), ThrottleSpec::powerSteps()).size(),
              10u);
}

TEST(RuleChoices, TheLimitEntriesCarryTheRulesOtherValuesSoExactlyOneIsTheRules) {
    const ProcessRule rule = ruleOf(ThrottleKind::cap, 75, 1500, true);
    // The cap of 75 joins 100 and 50; 1500 is already a step. An entry changes the kind and at
    // most that kind's value and keeps the rest, so the 500 mW entry still carries the cap of 75.
    const auto entries = RuleChoices::limits(rule, Steps{50, 100}, Steps{500, 1500});
    EXPECT_EQ(titles(entries), (std::vector<std::string>{"Efficiency cores", "Pause in background", "—",
                                                         "Max 100% CPU", "Max 75% CPU", "Max 50% CPU", "—",
                                                         "Max 1.5 W power", "Max 500 mW power"}));
    EXPECT_EQ(
        std::count_if(entries.begin(), entries.end(), [&](const auto& e) { return e.spec == rule.spec; }), 1);
    EXPECT_EQ(*entries[0].spec, (ThrottleSpec{ThrottleKind::efficiency, 75, 1500, true}));
    EXPECT_EQ(*entries[8].spec, (ThrottleSpec{ThrottleKind::power, 75, 500, true}));
}

TEST(RuleChoices, APauseOffersTheBatteryChoiceOnlyAndKeepsItsFlag) {
    std::vector<std::string> four;
    for (const auto& e : RuleChoices::when(ruleOf(ThrottleKind::efficiency))) four.push_back(e.title);
    EXPECT_EQ(four, (std::vector<std::string>{"On battery", "On battery, in background", "Always",
                                              "Always, in background"}));
    // The titles for a pause do not mention the background, but the flag is carried along, so
    // picking an entry does not lose it.
    const auto pause = RuleChoices::when(ruleOf(ThrottleKind::pause, 50, 1000, true));
    ASSERT_EQ(pause.size(), 2u);
    EXPECT_EQ(pause[1].title, "Always");
    EXPECT_FALSE(pause[1].battery);
    EXPECT_TRUE(pause[1].background);
}

TEST(RuleChoices, ANewRuleTrimsSpacesAndTabsAndABlankNameMakesNone) {
    EXPECT_FALSE(RuleChoices::newRule("  \t "));
    EXPECT_FALSE(RuleChoices::newRule(""));
    const auto rule = RuleChoices::newRule(" \tSafari ");
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->name, "Safari");
    EXPECT_EQ(rule->spec, (ThrottleSpec{ThrottleKind::efficiency, 50, 1000, false}));
    EXPECT_TRUE(rule->onlyOnBattery);
    EXPECT_TRUE(rule->enabled);
    // Two rules made for the same name still get different ids.
    EXPECT_NE(rule->id, RuleChoices::newRule("Safari")->id);
    EXPECT_EQ(RuleChoices::trimmedName("Google Chrome Helper\n"), "Google Chrome Helper\n")
        << "only spaces and tabs go";
}

}  // namespace
}  // namespace halvex
