/*
 * Tests the bridge's C functions against a simulated laptop in two ways. Direct calls check what
 * is written into the caller's record and error buffer, byte by byte where it matters. Runs of the
 * example client in a separate process check what depends on the user or on the framework being
 * present. A new limit shows only after the laptop's clock has passed the apply delay, so tests
 * settle between setting and reading.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "MCLBridge/MCLBridge.h"
#include "Machine/NativeChargeLimit.h"
#include "Platform/Subprocess.h"
#include "Support/SimulatedLaptop.h"

namespace halvex {
namespace {

/// Runs the native-limit example against the laptop in `root`, as root or as user 65534.
SubprocessResult runClient(const std::string& root, const std::vector<std::string>& args, bool unprivileged) {
    // `env` takes assignments first and then the command, so the order is fixed:
    // `HALVEX_ROOT=...`, then `setpriv` with its options if wanted, then the example and its
    // arguments.
    std::vector<std::string> argv = {"HALVEX_ROOT=" + root};
    if (unprivileged) {
        // Changing ids and clearing groups needs privilege, so the tests themselves must run as
        // root. Without this step the client keeps the test's own user.
        argv.insert(argv.end(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    argv.push_back(HALVEX_NATIVE_LIMIT_EXAMPLE);
    argv.insert(argv.end(), args.begin(), args.end());
    Subprocess::Options options;
    options.captureOutput = true;
    return Subprocess::run("/usr/bin/env", argv, options);
}

class MCLBridgeTest : public ::testing::Test {
protected:
    test::SimulatedLaptop laptop{"native"};

    void settle() { laptop.advance(NativeChargeLimit::applyDelaySeconds); }
};

TEST_F(MCLBridgeTest, TheStatusRecordHoldsFlagsLimitAndError) {
    EXPECT_EQ(HX_MCL_ReadStatus(nullptr), -1);

    HX_MCL_StatusRecord record;
    std::memset(&record, 0xAB, sizeof record);  // every byte is rewritten
    EXPECT_EQ(HX_MCL_ReadStatus(&record), 0);
    EXPECT_EQ(record.supported, 1);
    EXPECT_EQ(record.enabled, 0);
    EXPECT_EQ(record.limit, -1);
    EXPECT_EQ(record.errorCode, 0);
    // Compares the whole array and not just the text up to the first null, so a leftover 0xAB
    // behind the terminator would fail.
    EXPECT_EQ(std::string(record.errorText, sizeof record.errorText),
              std::string(sizeof record.errorText, '\0'));

    laptop.machine().withNativeLimit(
        [](NativeChargeLimit& limit, double now) { return limit.setLimit(85, 0, now); });
    settle();
    // With this fault the call still returns 0 and reports the feature as enabled, but the limit
    // of 85 reads as -1. The 400 characters are cut to 255, followed by a terminator.
    laptop.setNativeLimitFault(NativeLimitFault{NativeLimitError{3, std::string(400, 'a')}, true});
    ASSERT_EQ(HX_MCL_ReadStatus(&record), 0);
    EXPECT_EQ(record.supported, 1);
    EXPECT_EQ(record.enabled, 1);
    EXPECT_EQ(record.limit, -1);
    EXPECT_EQ(record.errorCode, 3);
    EXPECT_EQ(std::string(record.errorText), std::string(255, 'a'));

    // The fault is still set, yet the error code is 0: on a model without the feature, the missing
    // support is reported instead of the fault.
    laptop.machine().setModel("desktop");
    ASSERT_EQ(HX_MCL_ReadStatus(&record), 0);
    EXPECT_EQ(record.supported, 0);
    EXPECT_EQ(record.limit, -1);
    EXPECT_EQ(record.errorCode, 0);
}

TEST_F(MCLBridgeTest, TheErrorBufferTakesWhatFitsOnACharacterBoundary) {
    // The literal is split because a hex escape takes in every hex digit that follows, and `c` and
    // `d` are hex digits. The three escaped bytes form one UTF-8 character.
    laptop.setNativeLimitFault(NativeLimitFault{NativeLimitError{1, std::string("ab\xE2\x80\x94"
                                                              "cd")},
                              false});
    struct Case {
        std::size_t size;
        std::string text;
    };
    // One byte goes to the terminator. Size 5 leaves four bytes, which would split the three-byte
    // character after "ab", so only "ab" is kept; size 6 leaves five, and the character fits.
    for (const auto& c : {Case{1, ""}, Case{3, "ab"}, Case{5, "ab"}, Case{6, "ab\xE2\x80\x94"},
                          Case{64,
                               "ab\xE2\x80\x94"
                               "cd"}}) {
        // The extra last byte lies outside the size passed in and shows whether the call writes
        // too far.
        std::vector<char> buffer(c.size + 1, 'Z');
        EXPECT_EQ(HX_MCL_Enable(buffer.data(), c.size), -1);
        EXPECT_EQ(std::string(buffer.data()), c.text) << c.size;
        EXPECT_EQ(buffer[c.size], 'Z') << "wrote past " << c.size;
    }
    char untouched = 'Z';
    // With size 0 there is no room even for a terminator, so nothing may be written. A null buffer
    // is accepted as well, and the failure still shows in the result.
    EXPECT_EQ(HX_MCL_Disable(&untouched, 0), -1);
    EXPECT_EQ(untouched, 'Z');
    EXPECT_EQ(HX_MCL_SetLimit(85, nullptr, 256), -1);

    laptop.setNativeLimitFault(std::nullopt);
    char buffer[HX_MCL_ErrorTextSize] = {};
    EXPECT_EQ(HX_MCL_SetLimit(85, buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(MCLBridgeTest, OnlyRootMaySetALimitBelowEighty) {
    const auto refused = runClient(laptop.rootPath(), {"set", "70"}, true);
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.output, "error: " + std::string(NativeChargeLimit::notPermittedText) + "\n");

    // The same user may set 85, so the refusal above comes from the value 70 and not from the user
    // alone.
    const auto allowed = runClient(laptop.rootPath(), {"set", "85"}, true);
    EXPECT_EQ(allowed.exitStatus, 0);
    EXPECT_EQ(allowed.output, "ok\n");
    settle();
    EXPECT_EQ(runClient(laptop.rootPath(), {"status"}, true).output,
              "supported true, enabled true, limit 85, error none\n");

    const auto asRoot = runClient(laptop.rootPath(), {"set", "70"}, false);
    EXPECT_EQ(asRoot.output, "ok\n");
    settle();
    EXPECT_EQ(laptop.machine().status().nativeLimit, 70);
}

TEST_F(MCLBridgeTest, WithoutTheFrameworkEveryCallSaysSo) {
    // Each client run is a new process, so it looks for the framework after the removal. A status
    // request still prints a full line with the error in it, while setting a limit fails with exit
    // status 1.
    std::filesystem::remove_all(laptop.rootPath() + "/System");
    EXPECT_EQ(runClient(laptop.rootPath(), {"status"}, false).output,
              "supported false, enabled false, limit none, error PowerUI framework unavailable\n");
    const auto set = runClient(laptop.rootPath(), {"set", "85"}, false);
    EXPECT_EQ(set.exitStatus, 1);
    EXPECT_EQ(set.output, "error: PowerUI framework unavailable\n");
}

}  // namespace
}  // namespace halvex
