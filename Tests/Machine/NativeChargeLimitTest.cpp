/*
 * Exercises the native charge limit with times handed in as plain seconds, so nothing sleeps. A
 * change is judged at once and the reply says whether it was accepted, but an accepted one waits
 * in a queue until `advance` reaches its request time plus `applyDelaySeconds`. The tests
 * therefore check twice: the reply first, then the state after advancing. The last test runs the
 * limit inside a `Machine`, where a `ManualClock` supplies the time and charging must obey the
 * limit.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Machine/Machine.h"
#include "Machine/NativeChargeLimit.h"

namespace halvex {
namespace {

using nlohmann::json;
constexpr uid_t rootUid = 0;
constexpr uid_t userUid = 501;
constexpr double delay = NativeChargeLimit::applyDelaySeconds;

// Builds the whole expected error, so the comparisons cover the text as well as the code.
NativeLimitError errorOf(std::int64_t code, std::string_view text) {
    return {code, std::string(text)};
}

TEST(NativeChargeLimitTest, AnUnsupportedLaptopRefusesChangesAndReportsNoLimit) {
    NativeChargeLimit limit(false);
    for (const auto& reply :
         {limit.setLimit(85, rootUid, 0), limit.enable(rootUid, 0), limit.disable(rootUid, 0)}) {
        EXPECT_FALSE(reply.succeeded);
        EXPECT_EQ(reply.error, errorOf(45, NativeChargeLimit::notSupportedText));
    }
    // Preferences give no reply, so whether they were ignored shows only after time has moved past
    // the delay.
    limit.preferencesChanged({{"MCLFeatureState", 1}, {"mclLimitValue", 85}}, 0);
    limit.advance(10);
    const auto read = limit.readLimit();
    EXPECT_TRUE(read.succeeded);
    // Reading succeeds even here; -1 is the value that means no limit.
    EXPECT_EQ(read.value, -1);
    EXPECT_FALSE(limit.enabled());
}

TEST(NativeChargeLimitTest, BelowEightyOnlyRootMaySetALimit) {
    struct Case {
        std::int64_t percent;
        uid_t caller;
        std::optional<NativeLimitError> refusal;
    };
    // The range is checked before the caller's rights: 2^40 from an ordinary user is invalid, not
    // forbidden. That case also catches a percentage narrowed to 32 bits, where 2^40 would become
    // 0 and pass as in range.
    const auto notPermitted = errorOf(1, NativeChargeLimit::notPermittedText);
    const auto invalid = errorOf(22, NativeChargeLimit::invalidArgumentText);
    const Case cases[] = {
        {85, userUid, std::nullopt},   {80, userUid, std::nullopt}, {100, userUid, std::nullopt},
        {79, userUid, notPermitted},   {20, userUid, notPermitted}, {79, rootUid, std::nullopt},
        {0, rootUid, std::nullopt},    {101, rootUid, invalid},     {-1, rootUid, invalid},
        {1LL << 40, userUid, invalid},
    };
    for (const auto& c : cases) {
        // A new object per case, so that an accepted limit can't show up in the next one.
        NativeChargeLimit limit(true);
        const auto reply = limit.setLimit(c.percent, c.caller, 0);
        EXPECT_EQ(reply.succeeded, !c.refusal) << c.percent << " as " << c.caller;
        EXPECT_EQ(reply.error, c.refusal) << c.percent << " as " << c.caller;
        // Advancing after a refusal too proves that nothing was queued: the limit is still -1 and
        // off.
        limit.advance(delay);
        EXPECT_EQ(limit.limit(), c.refusal ? -1 : c.percent);
        EXPECT_EQ(limit.enabled(), !c.refusal);
    }
}

TEST(NativeChargeLimitTest, ChangesTakeEffectAfterTheDelayInOrder) {
    NativeChargeLimit limit(true);
    EXPECT_TRUE(limit.setLimit(85, userUid, 100).succeeded);
    // The delay's end is inclusive. A change made at 100 is still pending at 100 + delay - 0.01
    // and in force at exactly 100 + delay.
    limit.advance(100 + delay - 0.01);
    EXPECT_FALSE(limit.enabled());
    EXPECT_EQ(limit.readLimit().value, -1);
    EXPECT_EQ(limit.pendingChanges(), 1u);
    limit.advance(100 + delay);
    EXPECT_TRUE(limit.enabled());
    EXPECT_EQ(limit.readLimit().value, 85);

    // Each change has its own due time: the disable lands at 200 + delay, the set 0.1 seconds
    // later. In between the limit is off with the old 85, and the set then switches it on again,
    // since setting a limit also enables it.
    limit.disable(userUid, 200);
    limit.setLimit(90, userUid, 200.1);
    limit.advance(200 + delay);
    EXPECT_FALSE(limit.enabled());  // the disable landed, the set not yet
    EXPECT_EQ(limit.limit(), 85);
    limit.advance(300);
    EXPECT_TRUE(limit.enabled());
    EXPECT_EQ(limit.limit(), 90);

    limit.disable(userUid, 300);
    limit.advance(400);
    EXPECT_EQ(limit.limit(), 90);  // switching off keeps the value for the next time

    // Enabling with no earlier value falls back to the default limit.
    NativeChargeLimit fresh(true);
    fresh.enable(userUid, 0);
    fresh.advance(delay);
    EXPECT_TRUE(fresh.enabled());
    EXPECT_EQ(fresh.limit(), NativeChargeLimit::defaultLimit);
}

TEST(NativeChargeLimitTest, KnobsStopChangesOrFailThem) {
    NativeChargeLimit never(true);
    // With this knob changes are accepted and then dropped, so a caller that trusts the reply
    // alone would believe the limit was set.
    never.setNeverApplies(true);
    EXPECT_TRUE(never.setLimit(85, userUid, 0).succeeded);
    EXPECT_TRUE(never.enable(userUid, 0).succeeded);
    never.preferencesChanged({{"MCLFeatureState", 1}}, 0);
    never.advance(1000);
    EXPECT_FALSE(never.enabled());
    EXPECT_EQ(never.limit(), -1);

    NativeChargeLimit failing(true);
    // The byte 0xFF can't occur in UTF-8. The text must come back unchanged all the same.
    const NativeLimitError error{7, std::string("\xFF not text")};
    // The second field decides whether reads fail as well: false here, so `readLimit` still works;
    // true below.
    failing.setFault(NativeLimitFault{error, false});
    for (const auto& reply :
         {failing.setLimit(85, rootUid, 0), failing.enable(rootUid, 0), failing.disable(rootUid, 0)}) {
        EXPECT_FALSE(reply.succeeded);
        EXPECT_EQ(reply.error, error);
    }
    EXPECT_TRUE(failing.readLimit().succeeded);

    // Without an error in the fault, changes fail with none, yet a failed read still carries one.
    failing.setFault(NativeLimitFault{std::nullopt, true});
    EXPECT_FALSE(failing.enable(rootUid, 0).succeeded);
    EXPECT_EQ(failing.enable(rootUid, 0).error, std::nullopt);  // failed without an error object
    const auto read = failing.readLimit();
    EXPECT_FALSE(read.succeeded);
    EXPECT_EQ(read.value, -1);
    EXPECT_TRUE(read.error.has_value());

    failing.setFault(std::nullopt);
    EXPECT_TRUE(failing.enable(rootUid, 0).succeeded);
}

// Each key is judged by itself, and a missing or unusable one leaves its part of the state alone.
// 70.0 counts as a whole number, while 70.5, "70", 150 and -5 are ignored. The limit of 70 is
// taken although no caller is named, so the root rule for values below 80 doesn't apply on this
// path.
TEST(NativeChargeLimitTest, TheAgentAppliesItsPreferencesWhenTold) {
    struct Case {
        json domain;
        bool enabled;
        int limit;
    };
    // Starting from: enabled at 85.
    const Case cases[] = {
        {{{"mclLimitValue", 70}}, true, 70},
        {{{"mclLimitValue", 70.0}}, true, 70},
        {{{"mclLimitValue", 70}, {"MCLFeatureState", 0}}, false, 70},
        {{{"MCLFeatureState", false}}, false, 85},
        {{{"MCLFeatureState", 1}}, true, 85},
        {{{"mclLimitValue", "70"}}, true, 85},
        {{{"mclLimitValue", 150}}, true, 85},
        {{{"mclLimitValue", -5}}, true, 85},
        {{{"mclLimitValue", 70.5}}, true, 85},
        {{{"MCLFeatureState", 2}}, true, 85},
        {{{"MCLTempDisabledUntilDate", 800000000.0}}, true, 85},
        {json::object(), true, 85},
        {json::array({1, 2}), true, 85},
    };
    for (const auto& c : cases) {
        NativeChargeLimit limit(true);
        limit.setLimit(85, rootUid, 0);
        limit.advance(delay);
        limit.preferencesChanged(c.domain, 10);
        // Preferences wait out the same delay as direct calls, so just before its end each case
        // must still show 85.
        limit.advance(10 + delay - 0.01);
        EXPECT_EQ(limit.limit(), 85) << c.domain;
        limit.advance(10 + delay);
        EXPECT_EQ(limit.enabled(), c.enabled) << c.domain;
        EXPECT_EQ(limit.limit(), c.limit) << c.domain;
    }
}

TEST(NativeChargeLimitTest, AFloodOfChangesKeepsOnlyTheNewest) {
    NativeChargeLimit limit(true);
    // The limits run from 80 to 100, all open to an ordinary user, and the requests fall within
    // 0.1 seconds. The last has i = 999, and 999 % 21 is 12, so 92 must win. Dropping the newest
    // instead of the oldest when the queue is full would give another value.
    for (int i = 0; i < 1000; ++i) limit.setLimit(80 + i % 21, userUid, i * 0.0001);
    EXPECT_EQ(limit.pendingChanges(), NativeChargeLimit::maxPending);
    limit.advance(10);
    EXPECT_EQ(limit.limit(), 80 + 999 % 21);
}

TEST(NativeChargeLimitTest, TheLaptopStopsChargingAtTheNativeLimit) {
    auto clock = std::make_shared<ManualClock>();
    Machine machine(clock, "native");
    machine.setCharge(60);
    EXPECT_EQ(machine.status().describe().find("Native limit off, limit none\n") != std::string::npos, true);
    const auto reply = machine.withNativeLimit(
        [](NativeChargeLimit& n, double now) { return n.setLimit(70, rootUid, now); });
    EXPECT_TRUE(reply.succeeded);
    EXPECT_TRUE(machine.status().charging);  // not yet applied
    // The first step reaches the moment the limit applies, the second allows an hour to charge
    // from 60 to 70 percent and stop there.
    clock->advance(delay);
    clock->advance(3600);
    const auto status = machine.status();
    EXPECT_NEAR(status.levelPercent, 70, 0.01);
    EXPECT_FALSE(status.charging);
    EXPECT_EQ(status.limitPercent, 70);
    EXPECT_EQ(status.chargeState, "not charging (limit reached)");
    EXPECT_NE(status.describe().find("Native limit on at 70%\n"), std::string::npos) << status.describe();
    EXPECT_EQ(status.nativeLimit, 70);

    machine.setModel("firmware");  // another laptop: no native limit
    EXPECT_FALSE(machine.status().nativeLimitSupported);
    EXPECT_FALSE(machine.status().nativeLimit.has_value());
    EXPECT_NE(machine.status().describe().find("Native limit not supported\n"), std::string::npos);
}

}  // namespace
}  // namespace halvex
