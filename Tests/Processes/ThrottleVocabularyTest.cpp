/*
 * Pins the wording, JSON form and matching rules of throttle kinds, specs, active limits, errors
 * and process rules, mostly through tables of inputs and exact results. A spec decodes leniently,
 * key by key, whereas a rule, which contains a spec, is rejected whole when one of its own keys is
 * wrong. The texts are compared character for character, so a change in rounding, unit or rule
 * order shows up here.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <string>

#include "Halvex/Processes/ActiveLimit.h"
#include "Halvex/Processes/ProcessRule.h"
#include "Halvex/Processes/ProtectedProcesses.h"
#include "Halvex/Processes/ThrottleError.h"
#include "Halvex/Processes/ThrottleSpec.h"
#include "Support/CommaLocale.h"

namespace halvex {
namespace {

using nlohmann::json;

TEST(ThrottleKindTest, RawValuesAreExactAndOrdered) {
    std::vector<std::string> raws;
    // The order of allThrottleKinds is part of what is checked. The lookups below go the other
    // way, from text to kind, and are case-sensitive.
    for (const auto kind : allThrottleKinds) raws.emplace_back(rawValue(kind));
    EXPECT_EQ(raws, (std::vector<std::string>{"efficiency", "cap", "power", "pause"}));
    EXPECT_EQ(throttleKind("pause"), ThrottleKind::pause);
    EXPECT_EQ(throttleKind("Pause"), std::nullopt);
    EXPECT_EQ(throttleKind("CAP"), std::nullopt);
    EXPECT_EQ(throttleKind(""), std::nullopt);
}

// Only kind is required: if it is missing, null, unknown or in the wrong case, there is no spec at
// all. Any other key that is absent or of the wrong type falls back alone to 50, 1000 or false. A
// number must be whole and fit 64 signed bits, so 200.0 reads as 200, 1.5 gives the default 1000,
// and 18446744073709551615 gives the default 50. Range is not checked, which is why 150 and -5 are
// kept.
TEST(ThrottleSpecTest, DecodesLenientlyPerKey) {
    struct Case {
        const char* json;
        std::optional<ThrottleSpec> expected;
    };
    const Case cases[] = {
        {R"({"kind":"cap"})", ThrottleSpec{ThrottleKind::cap, 50, 1000, false}},
        {R"({"kind":"cap","cap":"75"})", ThrottleSpec{ThrottleKind::cap, 50, 1000, false}},
        {R"({"kind":"power","cap":null,"milliwatts":2500,"liftInFront":true})",
         ThrottleSpec{ThrottleKind::power, 50, 2500, true}},
        {R"({"kind":"pause","cap":150,"milliwatts":1.5,"liftInFront":"yes"})",
         ThrottleSpec{ThrottleKind::pause, 150, 1000, false}},
        {R"({"kind":"cap","cap":200.0,"milliwatts":-5})", ThrottleSpec{ThrottleKind::cap, 200, -5, false}},
        {R"({"kind":"cap","cap":18446744073709551615})", ThrottleSpec{ThrottleKind::cap, 50, 1000, false}},
        {R"({"kind":"efficiency","liftInFront":1})", ThrottleSpec{ThrottleKind::efficiency, 50, 1000, false}},
        {R"({"kind":"Cap"})", std::nullopt},
        {R"({"kind":"turbo"})", std::nullopt},
        {R"({"kind":null})", std::nullopt},
        {R"({"cap":50})", std::nullopt},
        {R"(["cap"])", std::nullopt},
        {R"("cap")", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ThrottleSpec::fromJSON(json::parse(c.json)), c.expected) << c.json;
    }
}

TEST(ThrottleSpecTest, EncodesAllFourKeysAndReadsThemBack) {
    const ThrottleSpec spec{ThrottleKind::power, 150, 1500, true};
    const json encoded = spec.toJSON();
    EXPECT_EQ(encoded, json::parse(R"({"kind":"power","cap":150,"milliwatts":1500,"liftInFront":true})"));
    EXPECT_EQ(ThrottleSpec::fromJSON(encoded), spec);
    // A default spec still writes all four keys, so defaults are stored and not left out.
    EXPECT_EQ(ThrottleSpec{}.toJSON().size(), 4u);
}

TEST(ThrottleSpecTest, Texts) {
    const std::pair<ThrottleSpec, const char*> titles[] = {
        {{ThrottleKind::efficiency}, "Efficiency cores"},
        {{ThrottleKind::cap, 150}, "Max 150% CPU"},
        {{ThrottleKind::power, 50, 1500}, "Max 1.5 W power"},
        {{ThrottleKind::pause}, "Paused in background"},
    };
    for (const auto& [spec, title] : titles) EXPECT_EQ(spec.title(), title);

    // Below 1000 the text stays in milliwatts, negatives included. From there on, an exact
    // multiple of 1000 has no decimals and anything else has one. The test for a whole number is
    // made on the milliwatts and not on the rounded text, so 1000 gives "1 W" but 1001 gives "1.0
    // W".
    const std::pair<std::int64_t, const char*> watts[] = {
        {999, "999 mW"}, {1000, "1 W"}, {1001, "1.0 W"}, {1500, "1.5 W"},
        {2000, "2 W"},   {-5, "-5 mW"}, {0, "0 mW"},     {1949, "1.9 W"},
    };
    for (const auto& [milliwatts, text] : watts)
        EXPECT_EQ(ThrottleSpec::wattsText(milliwatts), text) << milliwatts;

    // Cores follow the same pattern with 100 as the unit, except that exactly 100 is spelled out
    // as "one core".
    const std::pair<std::int64_t, const char*> cores[] = {
        {99, "99% of one core"}, {100, "one core"}, {101, "1.0 cores"},      {150, "1.5 cores"},
        {200, "2 cores"},        {300, "3 cores"},  {50, "50% of one core"}, {-10, "-10% of one core"},
    };
    for (const auto& [cap, text] : cores) EXPECT_EQ(ThrottleSpec::coresText(cap), text) << cap;
}

// A step is kept only while it is below 100 times the core count: with 4 cores the list ends at
// 300, because 400 would be no limit. A count of 0 is treated as one core.
TEST(ThrottleSpecTest, CapStepsStayBelowAllCoresBusy) {
    using Steps = std::vector<std::int64_t>;
    EXPECT_EQ(ThrottleSpec::capSteps(4), (Steps{10, 25, 50, 75, 100, 150, 200, 300}));
    EXPECT_EQ(ThrottleSpec::capSteps(1), (Steps{10, 25, 50, 75}));
    EXPECT_EQ(ThrottleSpec::capSteps(8), (Steps{10, 25, 50, 75, 100, 150, 200, 300, 400, 600}));
    EXPECT_EQ(ThrottleSpec::capSteps(0), ThrottleSpec::capSteps(1));
    // The real core count depends on the machine, so only its lower bound and its relation to
    // maxCap can be checked.
    EXPECT_GE(ThrottleSpec::coreCount(), 1);
    EXPECT_EQ(ThrottleSpec::maxCap(), ThrottleSpec::coreCount() * 100);
}

// Equal specs must hash alike. The second check compares the specs themselves, as unequal ones may
// still share a hash.
TEST(ThrottleSpecTest, HashFollowsEquality) {
    const std::hash<ThrottleSpec> hash;
    EXPECT_EQ(hash(ThrottleSpec{ThrottleKind::cap, 75}), hash(ThrottleSpec{ThrottleKind::cap, 75}));
    EXPECT_NE((ThrottleSpec{ThrottleKind::cap, 75}), (ThrottleSpec{ThrottleKind::cap, 75, 1000, true}));
}

// Builds an ActiveLimit for the status tests. The rest of the spec and bandAvailable keep their
// defaults, so a test that needs the band missing must clear that flag itself.
ActiveLimit limit(ThrottleKind kind, double cpu, double watts, double held, int count = 1, int soft = 0,
                  bool lifted = false) {
    ActiveLimit limit;
    limit.spec.kind = kind;
    limit.cpuPercent = cpu;
    limit.watts = watts;
    limit.heldPercent = held;
    limit.processCount = count;
    limit.softCount = soft;
    limit.lifted = lifted;
    return limit;
}

TEST(ActiveLimitTest, StatusTextFollowsTheFirstRuleThatApplies) {
    const std::pair<ActiveLimit, const char*> cases[] = {
        {limit(ThrottleKind::cap, 40, 1, 50, 2, 2, true), "In front, running at full speed"},
        {limit(ThrottleKind::pause, 12.4, 0, 0, 2, 2),
         "Runs in a terminal, so it is kept on the efficiency cores instead \u00B7 12%"},
        {limit(ThrottleKind::efficiency, 12, 0, 0, 2, 2), "On the efficiency cores, using 12%"},
        {limit(ThrottleKind::cap, 7, 0, 0, 0, 0), "Using 7% \u00B7 inside the cap, not being slowed"},
        {limit(ThrottleKind::pause, 0, 0, 0, 3, 1), "Frozen until you bring it to the front"},
        {limit(ThrottleKind::cap, 50, 0, 0.6), "Using 50% \u00B7 inside the cap, not being slowed"},
        {limit(ThrottleKind::cap, 50, 0, 1.0), "Held at 50% \u00B7 wants more, slowed 1% of the time"},
        {limit(ThrottleKind::power, 0, 0.995, 0), "Using 1.0 W \u00B7 inside the cap, not being slowed"},
        {limit(ThrottleKind::power, 0, 0.994, 0), "Using 994 mW \u00B7 inside the cap, not being slowed"},
        {limit(ThrottleKind::power, 0, 2.25, 37), "Held at 2.2 W \u00B7 wants more, slowed 37% of the time"},
        {limit(ThrottleKind::efficiency, 99.5, 0, 0), "On the efficiency cores, using 100%"},
    };
    for (const auto& [active, text] : cases) EXPECT_EQ(active.statusText(), text);

    // Where the band is unavailable, terminal processes are left running.
    for (const ThrottleKind kind : {ThrottleKind::cap, ThrottleKind::power, ThrottleKind::pause}) {
        // With 2 of 2 processes soft the terminal rule applies, and the flag cleared next only
        // changes how that text ends.
        ActiveLimit unbanded = limit(kind, 101, 0, 0, 2, 2);
        unbanded.bandAvailable = false;
        EXPECT_EQ(unbanded.statusText(), "Runs in a terminal, so it is left running \u00B7 101%");
    }
}

TEST(ActiveLimitTest, Ids) {
    EXPECT_EQ(ActiveLimit::manualId(4242), "pid:4242");
    const auto id = Uuid::parse("123e4567-e89b-12d3-a456-426614174000");
    ASSERT_TRUE(id);
    // The id comes out in upper case although it was parsed from lower case, so the same rule has
    // one spelling whatever its source.
    EXPECT_EQ(ActiveLimit::ruleId(*id), "rule:123E4567-E89B-12D3-A456-426614174000");
}

// The flags are looked at before the error code, which is why EPERM gives three different texts
// here. When the first two flags are both set, the text about windows wins. A code without a
// wording of its own, such as EIO, ends with the system's message.
TEST(ThrottleErrorTest, TextFollowsTheFirstRuleThatApplies) {
    const std::pair<ThrottleError, std::string> cases[] = {
        {ThrottleError(EPERM, "Safari", true, true),
         "Safari isn't an app with windows, so it could never come to the front to be resumed."},
        {ThrottleError(EPERM, "Dock", true), "Dock keeps the desktop running, so it can't be limited."},
        {ThrottleError(ESRCH, "cc1"), "cc1 is no longer running."},
        {ThrottleError(EPERM, "cupsd"), "cupsd belongs to another user or to macOS, so it can't be limited."},
        {ThrottleError(EIO, "disk"), "Could not limit disk: Input/output error"},
        {ThrottleError(0, "top", false, false, true),
         "top can't be moved to the efficiency cores: this session may not give a process its priority back "
         "afterwards."},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(error.text(), text);
        EXPECT_STREQ(error.what(), text.c_str());
    }
}

TEST(ProcessRuleTest, RoundTripsWithAnUpperCaseIdAndReadsEitherCase) {
    const auto id = Uuid::parse("0a1b2c3d-4e5f-6789-abcd-ef0123456789");
    ASSERT_TRUE(id);
    const ProcessRule rule{*id, "Safari", ThrottleSpec{ThrottleKind::cap, 25}, true, false};
    const json encoded = rule.toJSON();
    EXPECT_EQ(encoded["id"], "0A1B2C3D-4E5F-6789-ABCD-EF0123456789");
    EXPECT_EQ(encoded.size(), 5u);
    EXPECT_EQ(ProcessRule::fromJSON(encoded), rule);
    // A list keeps duplicates and their order.
    EXPECT_EQ(ProcessRule::listFromJSON(ProcessRule::listToJSON({rule, rule})),
              (std::vector<ProcessRule>{rule, rule}));
    // Each default-constructed rule gets an id of its own.
    EXPECT_NE(ProcessRule{}.id, ProcessRule{}.id);
}

TEST(ProcessRuleTest, DecodingIsStrict) {
    const json good = json::parse(R"({"id":"0a1b2c3d-4e5f-6789-abcd-ef0123456789","name":"cc1",
        "spec":{"kind":"efficiency"},"onlyOnBattery":false,"enabled":true})");
    // The unchanged record has to decode first, otherwise the rejections below would prove
    // nothing. Its spec holds only kind, so strictness covers the rule's own keys and not the
    // optional ones inside the spec.
    ASSERT_TRUE(ProcessRule::fromJSON(good));
    for (const char* key : {"id", "name", "spec", "onlyOnBattery", "enabled"}) {
        // Each change starts from a fresh copy of the good record, so a rejection can be traced to
        // one key.
        json missing = good;
        missing.erase(key);
        EXPECT_FALSE(ProcessRule::fromJSON(missing)) << "without " << key;
        json null = good;
        null[key] = nullptr;
        EXPECT_FALSE(ProcessRule::fromJSON(null)) << key << " null";
    }
    // Nothing is converted: 0 does not pass for false, nor "true" for true. A spec that cannot be
    // decoded takes the whole rule with it.
    const std::pair<const char*, json> wrong[] = {
        {"id", "0a1b2c3d4e5f6789abcdef0123456789"},  // not the 36-character form
        {"id", "{0a1b2c3d-4e5f-6789-abcd-ef0123456789}"},
        {"id", "0a1b2c3d-4e5f-6789-abcd-ef012345678g"},
        {"name", 7},
        {"spec", json::parse(R"({"kind":"Pause"})")},
        {"spec", "cap"},
        {"onlyOnBattery", 0},
        {"enabled", "true"},
    };
    for (const auto& [key, value] : wrong) {
        json bad = good;
        bad[key] = value;
        EXPECT_FALSE(ProcessRule::fromJSON(bad)) << key << " = " << value.dump();
    }
    json list = json::array({good, good});
    EXPECT_TRUE(ProcessRule::listFromJSON(list));
    // One bad entry rejects the whole list, not just itself. A lone object in place of an array is
    // refused too.
    list[1].erase("enabled");
    EXPECT_FALSE(ProcessRule::listFromJSON(list));
    EXPECT_FALSE(ProcessRule::listFromJSON(good));
}

// Names match whole but without regard to case. The argument of appliesNow says whether the
// machine is on battery; it matters only when onlyOnBattery is set, and a disabled rule applies in
// neither state.
TEST(ProcessRuleTest, AppliesAndMatches) {
    ProcessRule rule;
    rule.name = "safari";
    EXPECT_TRUE(rule.matches("Safari"));
    EXPECT_FALSE(rule.matches("Safari2"));
    EXPECT_TRUE(rule.appliesNow(false));
    rule.onlyOnBattery = true;
    EXPECT_FALSE(rule.appliesNow(false));
    EXPECT_TRUE(rule.appliesNow(true));
    rule.enabled = false;
    EXPECT_FALSE(rule.appliesNow(true));
}

TEST(ProtectedProcessesTest, DesktopNamesFirstThenTheSessionsAndExactly) {
    const auto& names = ProtectedProcesses::names();
    // Taking nine names relies on the list holding at least that many. Names after the ninth may
    // change order without failing this check.
    const std::vector<std::string> first(names.begin(), names.begin() + 9);
    EXPECT_EQ(first, (std::vector<std::string>{"loginwindow", "WindowServer", "Dock", "WindowManager",
                                               "SystemUIServer", "ControlCenter", "NotificationCenter",
                                               "Halvex", "launchd"}));
    for (const char* name : {"Dock", "Halvex", "systemd", "gnome-shell", "Xorg", "dbus-daemon", "pipewire"}) {
        EXPECT_TRUE(ProtectedProcesses::isProtectedName(name)) << name;
    }
    // Unlike rule names, protected names are compared exactly, so a different case or a trailing
    // space is enough to miss.
    for (const char* name : {"dock", "halvex", "Dock ", "bash"}) {
        EXPECT_FALSE(ProtectedProcesses::isProtectedName(name)) << name;
    }
}

TEST(NumberTextTest, TextsUseAPointWhateverTheLocale) {
    std::string watts;
    std::string status;
    {
        // The texts are made while the comma locale is in force and compared after it has ended.
        // The check on failure() matters because without a real comma locale the test would pass
        // without showing anything.
        const test::CommaLocale comma;
        ASSERT_EQ(comma.failure(), "");
        watts = ThrottleSpec::wattsText(1500);
        status = limit(ThrottleKind::power, 0, 2.5, 0).statusText();
    }
    EXPECT_EQ(watts, "1.5 W");
    EXPECT_EQ(status, "Using 2.5 W \u00B7 inside the cap, not being slowed");
}

}  // namespace
}  // namespace halvex
