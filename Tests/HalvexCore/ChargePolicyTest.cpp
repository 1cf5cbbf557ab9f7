/*
 * Pins the contract of ChargePolicy: its defaults, the policy derived from a native limit, and the
 * JSON form. The JSON tests start from one complete default object, change it and decode it, so a
 * failure points at that change. Decoding is all or nothing: a missing key or a value of the wrong
 * type throws ChargePolicyDecodingError, while unknown keys are ignored. Values of the right type
 * pass through unchecked, so range and order must be enforced by whoever uses the policy.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "HalvexCore/Engine/ChargePolicy.h"

namespace halvex {
namespace {

using nlohmann::json;

// A field added to the policy must be added here and in defaultJSON(), because the encoding test
// compares the object's size with this list.
const std::vector<std::string> allKeys = {
    "limitEnabled",
    "upperLimit",
    "lowerLimit",
    "sailingEnabled",
    "heatProtectionEnabled",
    "heatThresholdCelsius",
    "dischargeFloor",
    "allowBelowFloor",
    "autoStopDischargeOnSleep",
};

// Returns a fresh object per call, so a test can erase or overwrite keys without affecting the
// next one.
json defaultJSON() {
    return json::parse(R"({"limitEnabled":true,"upperLimit":80,"lowerLimit":75,"sailingEnabled":false,
        "heatProtectionEnabled":false,"heatThresholdCelsius":40.0,"dischargeFloor":20,
        "allowBelowFloor":false,"autoStopDischargeOnSleep":true})");
}

TEST(ChargePolicyTest, DefaultsAreTheDocumentedOnes) {
    const ChargePolicy policy = ChargePolicy::defaultPolicy();
    EXPECT_TRUE(policy.limitEnabled);
    EXPECT_EQ(policy.upperLimit, 80);
    EXPECT_EQ(policy.lowerLimit, 75);
    EXPECT_FALSE(policy.sailingEnabled);
    EXPECT_FALSE(policy.heatProtectionEnabled);
    EXPECT_EQ(policy.heatThresholdCelsius, 40.0);
    EXPECT_EQ(policy.dischargeFloor, 20);
    EXPECT_FALSE(policy.allowBelowFloor);
    EXPECT_TRUE(policy.autoStopDischargeOnSleep);

    // Values are positional: a new field in the middle shifts the later ones, and neighbouring
    // booleans can swap without a compile error.
    const ChargePolicy memberwise{false, 70, 60, true, true, 42.5, 10, true, false};
    EXPECT_FALSE(memberwise.limitEnabled);
    EXPECT_EQ(memberwise.heatThresholdCelsius, 42.5);
    EXPECT_FALSE(memberwise.autoStopDischargeOnSleep);
    EXPECT_NE(memberwise, policy);
}

TEST(ChargePolicyTest, InitialTakesOnlyAnEnabledNativeLimitFrom80To100) {
    struct Case {
        MCLStatus status;
        int upper;
    };
    // The limit counts only with both flags set and a value from 80 to 100. Otherwise the default
    // 80 is used, not the nearest bound: 101 gives 80, not 100. Error text alone does not
    // disqualify a limit, so 90 stays 90.
    const std::vector<Case> cases = {
        {{true, true, 85, {}}, 85},
        {{true, true, 80, {}}, 80},
        {{true, true, 100, {}}, 100},
        {{true, true, 75, {}}, 80},
        {{true, true, 101, {}}, 80},
        {{true, false, 85, {}}, 80},
        {{false, true, 85, {}}, 80},
        {{true, true, std::nullopt, {}}, 80},
        {{true, true, 90, std::string("agent error")}, 90},
    };
    for (const Case& c : cases) {
        ChargePolicy expected;
        // Comparing whole policies also shows that the other fields keep their defaults; with an
        // upper limit of 100, the lower one is still 75.
        expected.upperLimit = c.upper;
        EXPECT_EQ(ChargePolicy::initial(c.status), expected)
            << "supported " << c.status.supported << " enabled " << c.status.enabled << " limit "
            << c.status.appliedLimit.value_or(-1);
    }
}

TEST(ChargePolicyTest, EncodesExactlyTheNineFieldsAndDecodesThemBack) {
    const ChargePolicy policy{false, 90, 70, true, true, 41.5, 15, true, false};
    const json encoded = policy.toJSON();
    // An equal size plus the presence of all nine names rules out an extra key.
    EXPECT_EQ(encoded.size(), allKeys.size());
    for (const auto& key : allKeys) EXPECT_TRUE(encoded.contains(key)) << key;
    EXPECT_TRUE(encoded["upperLimit"].is_number_integer());
    // Going through text makes the parser choose the number types again, as it would for stored
    // JSON.
    EXPECT_EQ(ChargePolicy::fromJSON(json::parse(encoded.dump())), policy);
    EXPECT_EQ(ChargePolicy::fromJSON(defaultJSON()), ChargePolicy::defaultPolicy());

    // Through nlohmann's own conversions, as the settings file embeds it.
    const json embedded = {{"policy", policy}};
    EXPECT_EQ(embedded["policy"].get<ChargePolicy>(), policy);
}

TEST(ChargePolicyTest, ExtraKeysAndAnIntegerThresholdDecode) {
    json object = defaultJSON();
    object["somethingNew"] = "ignored";
    // The leniency runs one way: an integer is accepted for the floating-point threshold, but 20.0
    // is refused for an integer field.
    object["heatThresholdCelsius"] = 45;
    ChargePolicy expected;
    expected.heatThresholdCelsius = 45.0;
    EXPECT_EQ(ChargePolicy::fromJSON(object), expected);
}

TEST(ChargePolicyTest, AnyMissingKeyFailsTheWholeDecoding) {
    for (const auto& key : allKeys) {
        json object = defaultJSON();
        object.erase(key);
        EXPECT_THROW(ChargePolicy::fromJSON(object), ChargePolicyDecodingError) << key;
    }
}

TEST(ChargePolicyTest, ValuesOfTheWrongTypeAreUnreadable) {
    struct Case {
        const char* key;
        json value;
    };
    // A plain get<int>() would convert several of these silently: true becomes 1, 70.5 becomes 70
    // and 5000000000 wraps to 705032704. The decoder must therefore check type and range before
    // narrowing.
    const std::vector<Case> cases = {
        {"upperLimit", "80"},          // a string for a number
        {"upperLimit", true},          // a boolean for an integer
        {"lowerLimit", 70.5},          // a fraction for an integer
        {"dischargeFloor", 20.0},      // a float token is not an integer
        {"upperLimit", 5000000000LL},  // does not fit an int
        {"upperLimit", -5000000000LL},
        {"upperLimit", 18446744073709551615ULL},
        {"upperLimit", nullptr},
        {"heatThresholdCelsius", "40"},
        {"heatThresholdCelsius", false},
        {"limitEnabled", 1},  // a number for a boolean
        {"sailingEnabled", "false"},
        {"autoStopDischargeOnSleep", json::array()},
    };
    for (const Case& c : cases) {
        json object = defaultJSON();
        object[c.key] = c.value;
        EXPECT_THROW(ChargePolicy::fromJSON(object), ChargePolicyDecodingError) << c.key << " = " << c.value;
    }
    // A root that is not an object raises the same exception type, so callers need only one
    // handler.
    EXPECT_THROW(ChargePolicy::fromJSON(json::array()), ChargePolicyDecodingError);
    EXPECT_THROW(ChargePolicy::fromJSON(json("policy")), ChargePolicyDecodingError);
}

TEST(ChargePolicyTest, ClampsNothing) {
    // Out-of-range limits are the settings model's and the engine's business.
    json object = defaultJSON();
    object["upperLimit"] = 150;
    // The lower limit even exceeds the upper one, 160 against 150, and still decodes.
    object["lowerLimit"] = 160;
    object["dischargeFloor"] = -3;
    const ChargePolicy policy = ChargePolicy::fromJSON(object);
    EXPECT_EQ(policy.upperLimit, 150);
    EXPECT_EQ(policy.lowerLimit, 160);
    EXPECT_EQ(policy.dischargeFloor, -3);
}

}  // namespace
}  // namespace halvex
