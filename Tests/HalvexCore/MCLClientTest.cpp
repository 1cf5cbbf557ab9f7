/*
 * Drives the MCLClient calls against a simulated laptop and checks the status, the error text and
 * the first-launch charge policy that follow from them. A change is only accepted at first: a test
 * has to move simulated time forward, usually through settle(), before status() can show it.
 * Faults are set on the laptop, so the same client calls can be seen succeeding, being refused or
 * finding no agent.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "HalvexCore/Engine/ChargePolicy.h"
#include "HalvexCore/MCL/MCLClient.h"
#include "Machine/NativeChargeLimit.h"
#include "Platform/Utf8.h"
#include "Support/SimulatedLaptop.h"

namespace halvex {
namespace {

/// The message of the MCLError that `body` throws; absent when it throws none.
template <typename Body>
std::optional<std::string> thrownMessage(Body&& body) {
    // Only MCLError is caught. Another exception type escapes and fails the test by itself, so an
    // absent result means that the body finished normally.
    try {
        body();
    } catch (const MCLError& error) {
        EXPECT_EQ(error.description(), error.message());
        EXPECT_STREQ(error.what(), error.message().c_str());
        return error.message();
    }
    return std::nullopt;
}

// The error is left absent, so comparing a whole status with this also asserts that none was
// reported.
MCLStatus expected(bool supported, bool enabled, std::optional<int> limit = std::nullopt) {
    return MCLStatus{supported, enabled, limit, std::nullopt};
}

class MCLClientTest : public ::testing::Test {
protected:
    test::SimulatedLaptop laptop{"native"};

    // Moves time by exactly the apply delay, so a change made just before is in force on return.
    void settle() { laptop.advance(NativeChargeLimit::applyDelaySeconds); }
};

TEST_F(MCLClientTest, ALaptopWithoutTheNativeLimitReportsItUnsupportedWithoutError) {
    laptop.machine().setModel("firmware");
    EXPECT_EQ(MCLClient::status(), expected(false, false));
    EXPECT_EQ(thrownMessage([] { MCLClient::setLimit(85); }),
              std::string(NativeChargeLimit::notSupportedText));
}

TEST_F(MCLClientTest, ChangesShowInTheStatusOnceTheAgentAppliedThem) {
    EXPECT_EQ(MCLClient::status(), expected(true, false));
    EXPECT_EQ(thrownMessage([] { MCLClient::setLimit(85); }), std::nullopt);
    EXPECT_EQ(MCLClient::status(), expected(true, false));  // the agent takes its time
    settle();
    EXPECT_EQ(MCLClient::status(), expected(true, true, 85));

    // This process is root, so the platform lets it go below 80.
    MCLClient::setLimit(70);
    settle();
    EXPECT_EQ(MCLClient::status(), expected(true, true, 70));

    // Turning the limit off keeps its number: the status still carries 70, and enable() brings it
    // back without a new setLimit().
    MCLClient::disable();
    settle();
    EXPECT_EQ(MCLClient::status(), expected(true, false, 70));
    MCLClient::enable();
    settle();
    EXPECT_EQ(MCLClient::status(), expected(true, true, 70));

    MCLClient::setLimit(0);  // a limit of 0 is a limit, not "none"
    settle();
    EXPECT_EQ(MCLClient::status().appliedLimit, 0);
}

TEST_F(MCLClientTest, AFirstLaunchTakesItsLimitFromAnEnabledNativeLimit) {
    EXPECT_EQ(ChargePolicy::initial().upperLimit, 80);  // supported but off
    MCLClient::setLimit(85);
    settle();
    EXPECT_EQ(ChargePolicy::initial().upperLimit, 85);
    // Unlike 85, an enabled limit of 75 is not taken over: the policy starts at 80.
    MCLClient::setLimit(75);
    settle();
    EXPECT_EQ(ChargePolicy::initial().upperLimit, 80);
}

TEST_F(MCLClientTest, ALimitThatNeverAppliesIsAcceptedAndNeverShows) {
    laptop.machine().withNativeLimit([](NativeChargeLimit& limit, double) {
        limit.setNeverApplies(true);
        return true;
    });
    MCLClient::setLimit(85);
    laptop.advance(60);
    EXPECT_EQ(MCLClient::status(), expected(true, false));
}

TEST_F(MCLClientTest, ARefusedChangeThrowsThePlatformsText) {
    // The text is 307 bytes long. A cut at 255 bytes would keep the first byte of the three-byte
    // dash, so the whole character goes and 254 bytes remain.
    const std::string longText = std::string(254, 'x') + "\xE2\x80\x94" + std::string(50, 'y');  // — at 254
    struct Case {
        std::optional<NativeLimitError> error;
        std::string message;
    };
    // An empty text stays empty, while an absent text, an undecodable one and a missing error each
    // have their own fallback message.
    const Case cases[] = {
        {NativeLimitError{5, std::string("The battery agent is busy")}, "The battery agent is busy"},
        {NativeLimitError{5, std::string()}, ""},
        {NativeLimitError{5, std::nullopt}, "PowerUI error"},
        {NativeLimitError{5, std::string("caf\xE9")}, "unknown error"},
        {std::nullopt, "PowerUI call failed"},
        {NativeLimitError{5, longText}, std::string(254, 'x')},
    };
    for (const auto& c : cases) {
        // One fault covers all three calls below; it stays in force until the next case replaces
        // it.
        laptop.setNativeLimitFault(NativeLimitFault{c.error, false});
        EXPECT_EQ(thrownMessage([] { MCLClient::setLimit(85); }), c.message);
        EXPECT_EQ(thrownMessage([] { MCLClient::enable(); }), c.message);
        EXPECT_EQ(thrownMessage([] { MCLClient::disable(); }), c.message);
        EXPECT_EQ(MCLClient::status(), expected(true, false));  // reads are unaffected
    }
}

TEST_F(MCLClientTest, AFailedLimitReadKeepsTheFlagsAndCarriesTheText) {
    MCLClient::setLimit(90);
    settle();
    const std::string longText = std::string(300, 'e');
    laptop.setNativeLimitFault(NativeLimitFault{NativeLimitError{12, longText}, true});
    // This failure is not thrown: the flags still arrive, the limit goes missing, and the text,
    // cut from 300 bytes to 255, lands in the error field.
    const MCLStatus status = MCLClient::status();
    EXPECT_TRUE(status.supported);
    EXPECT_TRUE(status.enabled);
    EXPECT_EQ(status.appliedLimit, std::nullopt);
    EXPECT_EQ(status.error, std::string(255, 'e'));
}

TEST_F(MCLClientTest, WithoutTheLaptopTheAgentIsUnreachable) {
    // A stopped laptop gives the same status as an unsupported model; only the message of a
    // refused change tells them apart.
    laptop.stop();
    EXPECT_EQ(MCLClient::status(), expected(false, false));
    EXPECT_EQ(thrownMessage([] { MCLClient::enable(); }), "Couldn’t communicate with a helper application.");
}

}  // namespace
}  // namespace halvex
