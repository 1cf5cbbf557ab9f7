/*
 * Sends commands to a daemon that lives in the test's own process and checks the replies together
 * with what they changed: SMC bytes, preference calls, pmset runs, the sleep marker and the log. A
 * harness joins the daemon to a simulated laptop and to fakes whose switches make a step fail or a
 * reading stay put. Its options pick the laptop model or leave the SMC out. State carries over
 * from one request to the next within a harness, so the order of the steps in a test matters.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "HalvexCore/HelperProtocol/HelperProtocolInfo.h"
#include "HalvexCore/Version/HalvexVersion.h"
#include "HelperHarness.h"
#include "Support/OtherUser.h"

namespace halvex {
namespace {

using test::HelperHarness;

MCLStatus nativeStatus(bool supported, bool enabled, std::optional<int> limit = std::nullopt) {
    MCLStatus status;
    status.supported = supported;
    status.enabled = enabled;
    status.appliedLimit = limit;
    return status;
}

/// The reply's error text, or "ok".
std::string outcome(const HelperReply& reply) {
    // A failure without a text still gives a string to compare, so the test reports a mismatch
    // instead of reading an empty optional.
    return reply.ok ? "ok" : reply.error.value_or("(no text)");
}

TEST(HelperCommandsTest, RepliesCarryTheRequestIdAndOnlyTheirFields) {
    HelperHarness harness;
    const HelperRequest request(HelperCommand::ping);
    const HelperReply reply = harness.daemon->process(request);
    // The whole reply is compared, so a field that ping has no reason to fill would fail the test.
    EXPECT_EQ(reply, (HelperReply{request.id, true}));

    // 19 is one below the lowest limit allowed, which makes this a failure that must still carry
    // its request's id.
    const HelperRequest failing(HelperCommand::nativeSet, std::nullopt, 19);
    EXPECT_EQ(harness.daemon->process(failing),
              (HelperReply{failing.id, false, "native limit must be between 20 and 100"}));
}

TEST(HelperCommandsTest, SMCReadServesOnlyTheReadableKeys) {
    HelperHarness harness;
    const HelperReply capacity = harness.process(HelperCommand::smcRead, "B0FC");
    ASSERT_TRUE(capacity.ok) << outcome(capacity);
    EXPECT_EQ(capacity.bytes->size(), 2u);
    EXPECT_EQ(capacity.intValue, 2);
    EXPECT_EQ(capacity.stringValue, "ui16");
    EXPECT_FALSE(capacity.boolValue);
    // A key whose type code is 0 has no type text, not four NUL characters.
    harness.laptop.machine().overrideSMCKey("B0FC", "", {1, 0});
    EXPECT_EQ(harness.process(HelperCommand::smcRead, "B0FC").stringValue, "");

    // A key off the list, no key at all and a key with a line break in it get the same text.
    EXPECT_EQ(outcome(harness.process(HelperCommand::smcRead, "PDTR")), "key is not readable");
    EXPECT_EQ(outcome(harness.process(HelperCommand::smcRead)), "key is not readable");
    EXPECT_EQ(outcome(harness.process(HelperCommand::smcRead, std::string("CHIE\nX"))),
              "key is not readable");
    // Readable by the list, but this laptop has no such key: the SMC's own text.
    EXPECT_EQ(outcome(harness.process(HelperCommand::smcRead, "BCLM")), "key not found");
}

TEST(HelperCommandsTest, SMCWriteAppliesTheRulesThenWrites) {
    HelperHarness harness;
    struct Case {
        std::optional<std::string> key;
        std::optional<HelperBytes> bytes;
        std::string expected;
    };
    // The rows follow the order of the checks: first that key and bytes are present, then the
    // rules for the key, then the SMC itself. CHIE shows the middle step: a single byte is the
    // right length, but 1 is neither 0 nor 8.
    const std::vector<Case> cases = {
        {"bfD0", HelperBytes{70, 0, 0, 0}, "ok"},
        {"CHIE", HelperBytes{1}, "CHIE accepts one byte from [0, 8]"},
        {"ACLC", HelperBytes{4}, "ACLC accepts one byte from [0, 1, 2, 3]"},
        {"TB0T", HelperBytes{0, 0, 0, 0}, "key TB0T is not writable"},
        {"bfD0", std::nullopt, "missing key or bytes"},
        {std::nullopt, HelperBytes{0}, "missing key or bytes"},
        // Allowed by the rules, refused by this laptop's SMC with its own text.
        {"BCLM", HelperBytes{80}, "key not found"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(outcome(harness.process(HelperCommand::smcWrite, item.key, std::nullopt, item.bytes)),
                  item.expected)
            << item.key.value_or("(none)");
    }
    // The first of the four bytes written by the first row; the later bfD0 request had no bytes
    // and left it alone.
    EXPECT_EQ(harness.smcByte("bfD0"), 70);
    EXPECT_TRUE(harness.logged("request smcWrite failed: key TB0T is not writable"));
    EXPECT_TRUE(harness.logged("request smcWrite failed: key not found"));
}

TEST(HelperCommandsTest, ClientTextIsEscapedInTheLog) {
    HelperHarness harness;
    // Written to the log as it stands, the line break would start a second line that looks like
    // one of the daemon's own.
    const std::string forged = "XX\n[2026-01-01T00:00:00Z] helper shutting down: forged";
    const HelperReply reply = harness.process(HelperCommand::smcWrite, forged, std::nullopt, HelperBytes{1});
    // The reply gives the client its text back unchanged; the escaping is for the log.
    EXPECT_EQ(outcome(reply), "key " + forged + " is not writable");
    // With 0 as the position, rfind tests only the start of the message. The forged words may
    // stand inside a line, but not begin one.
    for (const auto& line : harness.logMessages())
        EXPECT_NE(line.rfind("helper shutting down", 0), 0u) << line;
    EXPECT_TRUE(
        harness.logged("request smcWrite failed: key XX\\x0a[2026-01-01T00:00:00Z] helper shutting down: "
                       "forged is not writable"));
}

TEST(HelperCommandsTest, SMCWritesOfCutKeysAreHeldAsTheDaemonsCut) {
    HelperHarness harness({.model = "legacy"});
    // This model has two cut keys, and each is written here on its own. The cut counts as held
    // until both are back at 0.
    ASSERT_TRUE(harness.process(HelperCommand::smcWrite, "CH0J", std::nullopt, HelperBytes{1}).ok);
    ASSERT_TRUE(harness.process(HelperCommand::smcWrite, "CH0I", std::nullopt, HelperBytes{1}).ok);
    EXPECT_TRUE(harness.daemon->adapterCutHeld());
    ASSERT_TRUE(harness.process(HelperCommand::smcWrite, "CH0J", std::nullopt, HelperBytes{0}).ok);
    EXPECT_TRUE(harness.daemon->adapterCutHeld()) << "CH0I still cuts the adapter";
    ASSERT_TRUE(harness.process(HelperCommand::smcWrite, "CH0I", std::nullopt, HelperBytes{0}).ok);
    EXPECT_FALSE(harness.daemon->adapterCutHeld());
    // A write the SMC refused holds nothing.
    harness.process(HelperCommand::smcWrite, "CHIE", std::nullopt, HelperBytes{8});
    EXPECT_FALSE(harness.daemon->adapterCutHeld());
}

TEST(HelperCommandsTest, WithoutSMCTheSMCCommandsAnswerUnavailableBeforeLookingAtBytes) {
    HelperHarness harness({.withSMC = false});
    // Two bytes break the one-byte rule for CHIE, yet the reply names the SMC: its absence is
    // noticed after the check for missing arguments and before the rules for the bytes.
    EXPECT_EQ(outcome(harness.process(HelperCommand::smcWrite, "CHIE", std::nullopt, HelperBytes{1, 2})),
              "SMC unavailable");
    EXPECT_EQ(outcome(harness.process(HelperCommand::smcWrite, "CHIE")), "missing key or bytes");
    EXPECT_EQ(outcome(harness.process(HelperCommand::smcRead, "B0FC")), "SMC unavailable");
    // What can be judged from the request alone is still judged first: an unlisted key, a missing
    // flag or LED mode 4 gets its own text even without an SMC.
    EXPECT_EQ(outcome(harness.process(HelperCommand::smcRead, "PDTR")), "key is not readable");
    EXPECT_EQ(
        outcome(harness.process(HelperCommand::adapterCut, std::nullopt, std::nullopt, std::nullopt, true)),
        "SMC unavailable");
    EXPECT_EQ(outcome(harness.process(HelperCommand::adapterCut)), "missing adapter-cut flag");
    EXPECT_EQ(outcome(harness.process(HelperCommand::magsafeLED, std::nullopt, 1)), "SMC unavailable");
    EXPECT_EQ(outcome(harness.process(HelperCommand::magsafeLED, std::nullopt, 4)), "invalid LED mode");
    EXPECT_TRUE(harness.process(HelperCommand::ping).ok);
}

TEST(HelperCommandsTest, NativeSetChecksItsRange) {
    HelperHarness harness;
    // 19 and 101 lie just outside the range; a missing value is refused with the same text as a
    // number out of range.
    for (const std::optional<std::int64_t> value :
         {std::optional<std::int64_t>(19), std::optional<std::int64_t>(101), std::optional<std::int64_t>(),
          std::optional<std::int64_t>(-1)}) {
        EXPECT_EQ(outcome(harness.process(HelperCommand::nativeSet, std::nullopt, value)),
                  "native limit must be between 20 and 100");
    }
    EXPECT_TRUE(harness.logged("request nativeSet failed: native limit must be between 20 and 100"));
    // The range is checked before the first call, so a refused request leaves the preferences
    // untouched.
    EXPECT_TRUE(harness.fakes.nativeLimit->calls().empty());
}

TEST(HelperCommandsTest, NativeSetWritesTheDomainAndWaitsForTheAgent) {
    HelperHarness harness;
    const HelperReply reply = harness.process(HelperCommand::nativeSet, std::nullopt, 70);
    ASSERT_TRUE(reply.ok) << outcome(reply);
    EXPECT_EQ(reply.intValue, 70);
    // The order is part of what is checked: the old pause is removed and the new value set and
    // synchronized before the post, so whoever reacts to the post finds the values already
    // written.
    const std::vector<std::string> expected = {"enable", "remove MCLTempDisabledUntilDate",
                                               "set mclLimitValue 70", "synchronize", "post"};
    EXPECT_EQ(harness.fakes.nativeLimit->calls(), expected);
    EXPECT_TRUE(harness.logged("native limit requested: 70%"));
}

TEST(HelperCommandsTest, NativeSetWritesTheFeatureStateWhenTheClientWouldNotEnable) {
    HelperHarness harness;
    // The refusal does not fail the request: the daemon puts the feature state into the domain
    // itself, and the limit is then applied as usual.
    harness.fakes.nativeLimit->enableFails = true;
    ASSERT_TRUE(harness.process(HelperCommand::nativeSet, std::nullopt, 60).ok);
    EXPECT_EQ(harness.fakes.nativeLimit->domain().at("MCLFeatureState"), 1);
}

TEST(HelperCommandsTest, NativeSetReportsWhatTheAgentApplied) {
    HelperHarness harness;
    // The agent ignores what was written, so the polling runs out. The error text puts a percent
    // sign after whatever was reported, hence "none%" when there is no limit.
    harness.fakes.nativeLimit->agentApplies = false;
    EXPECT_EQ(outcome(harness.process(HelperCommand::nativeSet, std::nullopt, 70)),
              "macOS did not apply the 70% limit (agent reports none%)");
    EXPECT_DOUBLE_EQ(harness.sleeper->slept(), 3.0) << "30 polls of 0.1 s, and no client call below 80";

    // An older limit of 80 is now in force while neither the agent nor the client takes up the 90,
    // so the error names the 80 that stayed.
    harness.fakes.nativeLimit->setStatus(nativeStatus(true, true, 80));
    harness.fakes.nativeLimit->clientApplies = false;
    EXPECT_EQ(outcome(harness.process(HelperCommand::nativeSet, std::nullopt, 90)),
              "macOS did not apply the 90% limit (agent reports 80%)");

    // The agent still applies nothing, so the success at 85 is the client's doing alone.
    harness.fakes.nativeLimit->clientApplies = true;
    EXPECT_TRUE(harness.process(HelperCommand::nativeSet, std::nullopt, 85).ok)
        << "the client applies 80 and above";

    harness.fakes.nativeLimit->synchronizeFails = true;
    EXPECT_EQ(outcome(harness.process(HelperCommand::nativeSet, std::nullopt, 75)),
              "could not write PowerUIAgent preferences");
    // A failed synchronize ends the request: the agent is not told of values that could not be
    // stored.
    EXPECT_NE(harness.fakes.nativeLimit->calls().back(), "post");
}

TEST(HelperCommandsTest, NativeEnableAndClearPollUntilTheSwitchShows) {
    HelperHarness harness;
    EXPECT_EQ(outcome(harness.process(HelperCommand::nativeEnable)), "ok");
    for (const auto command : {HelperCommand::nativeDisable, HelperCommand::nativeClear}) {
        // Switched on again in each round, as the round before left it off and there would be
        // nothing to turn off.
        harness.fakes.nativeLimit->setStatus(nativeStatus(true, true, 80));
        EXPECT_EQ(outcome(harness.process(command)), "ok");
        // Turning the limit off removes the stored value and also writes 0 as the feature state;
        // both commands leave the domain the same way.
        EXPECT_EQ(harness.fakes.nativeLimit->domain().count("mclLimitValue"), 0u);
        EXPECT_EQ(harness.fakes.nativeLimit->domain().at("MCLFeatureState"), 0);
    }
    // The switch stays on whatever is asked, so the polling ends without seeing it off and the
    // request fails.
    harness.fakes.nativeLimit->disableIgnored = true;
    harness.fakes.nativeLimit->setStatus(nativeStatus(true, true, 80));
    EXPECT_EQ(outcome(harness.process(HelperCommand::nativeClear)), "macOS kept its charge limit enabled");

    // nativeSet gets past this refusal by writing the domain; nativeEnable passes it on as its
    // error.
    harness.fakes.nativeLimit->enableFails = true;
    EXPECT_EQ(outcome(harness.process(HelperCommand::nativeEnable)), "enable refused");
    harness.fakes.nativeLimit->enableFails = false;
    harness.fakes.nativeLimit->setStatus(nativeStatus(false, false));
    // The fake enables at once; a client that says yes but never shows it on is polled 20 times.
    EXPECT_EQ(outcome(harness.process(HelperCommand::nativeEnable)), "ok");
}

TEST(HelperCommandsTest, AdapterCutIsCheckedAgainstTheBattery) {
    HelperHarness harness;
    // The adapter still reads connected: the cut is undone and refused.
    EXPECT_EQ(
        outcome(harness.process(HelperCommand::adapterCut, std::nullopt, std::nullopt, std::nullopt, true)),
        "Adapter did not disconnect; this firmware may not permit adapter cuts");
    // The key must be back at 0 after the refusal: a cut left in place would be one the daemon
    // does not count as held.
    EXPECT_EQ(harness.smcByte("CHIE"), 0);
    EXPECT_FALSE(harness.daemon->adapterCutHeld());
    EXPECT_DOUBLE_EQ(harness.sleeper->slept(), 0.8);

    // This fake does not follow the SMC key; it reads what the test sets. It now reads
    // disconnected, which confirms the next cut, and goes on doing so after the release further
    // down.
    harness.fakes.adapter->set(false);
    const HelperReply cut =
        harness.process(HelperCommand::adapterCut, std::nullopt, std::nullopt, std::nullopt, true);
    EXPECT_EQ(cut.boolValue, true);
    EXPECT_EQ(harness.smcByte("CHIE"), 8);
    EXPECT_TRUE(harness.daemon->adapterCutHeld());
    EXPECT_TRUE(harness.logged("adapter cut enabled"));

    // Restoring succeeds even when the battery still reads unplugged, and says so.
    const HelperReply restored =
        harness.process(HelperCommand::adapterCut, std::nullopt, std::nullopt, std::nullopt, false);
    EXPECT_EQ(restored.boolValue, false);
    EXPECT_EQ(harness.smcByte("CHIE"), 0);
    EXPECT_FALSE(harness.daemon->adapterCutHeld());
    EXPECT_TRUE(harness.logged("adapter cut disabled"));
    EXPECT_TRUE(harness.logged("adapter still not detected after releasing cut"));
}

TEST(HelperCommandsTest, AdapterCutIsConfirmedByTheLaptopsBattery) {
    // Here the adapter's reading comes from the simulated laptop, so writing the key is enough to
    // make it read disconnected and confirm the cut.
    HelperHarness harness({.laptopAdapter = true});
    const HelperReply cut =
        harness.process(HelperCommand::adapterCut, std::nullopt, std::nullopt, std::nullopt, true);
    EXPECT_EQ(outcome(cut), "ok");
    EXPECT_TRUE(harness.daemon->adapterCutHeld());
    EXPECT_EQ(
        outcome(harness.process(HelperCommand::adapterCut, std::nullopt, std::nullopt, std::nullopt, false)),
        "ok");
    // Still plugged in, the laptop sees its adapter again after the release. This has to be
    // checked before the unplugged part below, which puts that very line into the log.
    EXPECT_FALSE(harness.logged("adapter still not detected after releasing cut"));

    // With the plug out, a release finds no adapter. It succeeds all the same, though no cut was
    // held, and leaves a line in the log.
    harness.laptop.machine().unplug();
    EXPECT_EQ(
        outcome(harness.process(HelperCommand::adapterCut, std::nullopt, std::nullopt, std::nullopt, false)),
        "ok");
    EXPECT_TRUE(harness.logged("adapter still not detected after releasing cut"));
}

TEST(HelperCommandsTest, AdapterCutUsesTheFirstReadableKey) {
    HelperHarness legacy({.model = "legacy"});
    legacy.fakes.adapter->set(false);
    ASSERT_TRUE(legacy.process(HelperCommand::adapterCut, std::nullopt, std::nullopt, std::nullopt, true).ok);
    // The cut goes to one key alone: CH0J takes the 1 and CH0I stays at 0, although both can cut
    // on this model.
    EXPECT_EQ(legacy.smcByte("CH0J"), 1);
    EXPECT_EQ(legacy.smcByte("CH0I"), 0);
    // A cut that another key holds is released too.
    ASSERT_TRUE(legacy.process(HelperCommand::smcWrite, "CH0I", std::nullopt, HelperBytes{1}).ok);
    // The command had set CH0J and the direct write CH0I; one release brings both back to 0.
    // Clearing just the command's own key would leave the adapter cut.
    ASSERT_TRUE(
        legacy.process(HelperCommand::adapterCut, std::nullopt, std::nullopt, std::nullopt, false).ok);
    EXPECT_EQ(legacy.smcByte("CH0J"), 0);
    EXPECT_EQ(legacy.smcByte("CH0I"), 0);

    HelperHarness none({.model = "none"});
    EXPECT_EQ(
        outcome(none.process(HelperCommand::adapterCut, std::nullopt, std::nullopt, std::nullopt, true)),
        "No adapter-cut key available");
}

TEST(HelperCommandsTest, SleepSwitchKeepsTheMarker) {
    HelperHarness harness;
    const auto marker = HelperSleep::markerPath();
    EXPECT_EQ(harness.process(HelperCommand::sleepDisabled, std::nullopt, std::nullopt, std::nullopt, true)
                  .boolValue,
              true);
    // The marker file, pmset's setting and the daemon's own status must agree after a successful
    // switch.
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_TRUE(harness.fakes.pmset->sleepDisabled());
    EXPECT_TRUE(harness.process(HelperCommand::status).status->sleepDisabledByHelper);
    EXPECT_TRUE(harness.logged("sleep disabled: true"));

    harness.fakes.pmset->exitStatus = 1;
    EXPECT_EQ(outcome(harness.process(HelperCommand::sleepDisabled, std::nullopt, std::nullopt, std::nullopt,
                                      false)),
              "pmset exited with 1");
    EXPECT_TRUE(harness.daemon->sleepDisabledByHelper()) << "a failed run changes nothing";
    // Sleep is still disabled, because pmset failed to enable it, so the marker has to stay: a
    // restart needs it to know that there is something to hand back.
    EXPECT_TRUE(std::filesystem::exists(marker));

    harness.fakes.pmset->exitStatus = 0;
    EXPECT_TRUE(
        harness.process(HelperCommand::sleepDisabled, std::nullopt, std::nullopt, std::nullopt, false).ok);
    // The marker goes only after pmset has succeeded; from here on there is nothing left to hand
    // back.
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_FALSE(harness.daemon->sleepDisabledByHelper());
    EXPECT_EQ(outcome(harness.process(HelperCommand::sleepDisabled)), "missing sleep flag");

    // A pmset that cannot be started is reported with the system's error text, one that ran and
    // failed with its exit code.
    harness.fakes.pmset->launchFails = true;
    EXPECT_EQ(outcome(harness.process(HelperCommand::sleepDisabled, std::nullopt, std::nullopt, std::nullopt,
                                      true)),
              "No such file or directory");
}

// A daemon that crashed with sleep disabled hands it back at its next start only
// through the marker: no marker, no disabled sleep.
TEST(HelperCommandsTest, SleepStaysEnabledWhenNoMarkerCanBeMade) {
    HelperHarness harness;
    const auto marker = HelperSleep::markerPath();
    const auto runFolder = std::filesystem::path(marker).parent_path();
    // Moving the folder away makes creating the marker fail with "No such file or directory" even
    // for root, whom file permissions would not stop.
    std::filesystem::rename(runFolder, runFolder.string() + ".gone");
    EXPECT_EQ(outcome(harness.process(HelperCommand::sleepDisabled, std::nullopt, std::nullopt, std::nullopt,
                                      true)),
              "could not create the sleep marker " + marker + ": No such file or directory");
    // The marker comes before the pmset run, so its failure ends the request while sleep is still
    // enabled.
    EXPECT_FALSE(harness.fakes.pmset->sleepDisabled());
    EXPECT_FALSE(harness.daemon->sleepDisabledByHelper());
    // Put back so that the second half can create its marker and gets as far as pmset.
    std::filesystem::rename(runFolder.string() + ".gone", runFolder);

    // A marker made for a request that then fails goes with it.
    harness.fakes.pmset->exitStatus = 1;
    EXPECT_EQ(outcome(harness.process(HelperCommand::sleepDisabled, std::nullopt, std::nullopt, std::nullopt,
                                      true)),
              "pmset exited with 1");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// Where the run folder is world-writable (sticky), another user who makes the marker first
// could remove it once sleep is disabled: a crash of the daemon then would leave sleep
// disabled for good. Whatever they leave there gives way to a marker of root's own.
TEST(HelperCommandsTest, OnlyRootsOwnMarkerIsKept) {
    HelperHarness harness;
    const std::string marker = HelperSleep::markerPath();
    const std::string runFolder = std::filesystem::path(marker).parent_path();
    // The other user needs to pass through the root folder to reach the run folder inside it.
    ASSERT_EQ(::chmod(harness.laptop.rootPath().c_str(), 0755), 0);
    // Anyone may create names here, but the sticky bit lets a user other than root or the folder's
    // owner remove only their own.
    ASSERT_EQ(::chmod(runFolder.c_str(), 01777), 0);
    // Leaves one kind of obstacle at the marker's path as user 65534 and gives 0 when that worked.
    // Each kind needs the name to be free, so planting the next one also proves that the round
    // before left nothing there.
    const auto plant = [&marker](const char* what) {
        return test::asOtherUser(65534, [&marker, what] {
            const std::string_view kind(what);
            if (kind == "file") {
                // O_EXCL makes this fail on an existing name instead of opening what is already
                // there.
                const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                return fd >= 0 ? 0 : 1;
            }
            if (kind == "link") return ::symlink("/etc/passwd", marker.c_str()) == 0 ? 0 : 1;
            // The folder is not empty, so neither unlink nor a single rmdir clears it. It holds
            // one link to /etc a level down and one to /etc/passwd beside it: a removal that
            // followed links would reach outside the test's root.
            if (::mkdir(marker.c_str(), 0777) != 0) return 1;
            const int depth = ::open(marker.c_str(), O_RDONLY | O_DIRECTORY);
            if (::mkdirat(depth, "inner", 0777) != 0 || ::symlinkat("/etc", depth, "inner/etc") != 0)
                return 1;
            return ::symlinkat("/etc/passwd", depth, "passwd") == 0 ? 0 : 1;
        });
    };
    struct stat before;
    // The inode is noted so that the end of the test can tell whether the path still leads to the
    // same file.
    ASSERT_EQ(::stat("/etc/passwd", &before), 0);
    for (const char* what : {"file", "link", "folder"}) {
        SCOPED_TRACE(what);
        ASSERT_EQ(plant(what), 0);
        ASSERT_TRUE(
            harness.process(HelperCommand::sleepDisabled, std::nullopt, std::nullopt, std::nullopt, true).ok);
        struct stat info;
        // lstat looks at the name itself: stat would follow a link left there and report the file
        // it leads to, which is regular and root's as well.
        ASSERT_EQ(::lstat(marker.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_uid, 0u);
        // Drops the bits of 0644 and wants nothing left over: 0600 passes, while 0666 would leave
        // 022, write access for group and others.
        EXPECT_EQ(info.st_mode & 07777 & ~0644u, 0u);
        // The expected 1 means that unlink failed: in a sticky folder user 65534 cannot remove a
        // file of root's.
        EXPECT_EQ(test::asOtherUser(65534, [&marker] { return ::unlink(marker.c_str()) == 0 ? 0 : 1; }), 1)
            << "another user removed root's marker";
        EXPECT_TRUE(
            harness.process(HelperCommand::sleepDisabled, std::nullopt, std::nullopt, std::nullopt, false)
                .ok);
        // symlink_status does not follow links, so even a link that leads nowhere would count as
        // something left behind.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(marker)));
    }
    struct stat after;
    ASSERT_EQ(::stat("/etc/passwd", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "a planted link was followed";
    EXPECT_TRUE(std::filesystem::exists("/etc/passwd"));
    for (const auto& entry : std::filesystem::directory_iterator(runFolder)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".hx-")) << "left behind: " << entry.path();
    }

    // At start, a marker another user made says nothing about what root did: it goes.
    harness.fakes.pmset->setSleepDisabled(true);
    ASSERT_EQ(plant("file"), 0);
    // The check belongs to the start: the new daemon finds the planted file, removes it and does
    // not claim the disabled sleep.
    harness.restart();
    EXPECT_FALSE(harness.daemon->sleepDisabledByHelper());
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_TRUE(harness.logged("removed a sleep marker that is not root's own (owner uid 65534)"));
}

TEST(HelperCommandsTest, LowPowerModeRunsPmset) {
    HelperHarness harness;
    const HelperReply on =
        harness.process(HelperCommand::lowPowerMode, std::nullopt, std::nullopt, std::nullopt, true);
    EXPECT_EQ(on.boolValue, true);
    // The newest run is looked at, with its arguments joined by spaces; -a makes pmset apply the
    // setting to all power sources.
    EXPECT_EQ(harness.fakes.pmset->runs().back(), "-a lowpowermode 1");
    EXPECT_TRUE(harness.logged("low power mode: true"));
    harness.fakes.pmset->exitStatus = 1;
    EXPECT_EQ(outcome(harness.process(HelperCommand::lowPowerMode, std::nullopt, std::nullopt, std::nullopt,
                                      false)),
              "pmset exited with 1");
    // The log names the command as well as the cause, since the pmset text is the same for a
    // failed sleep switch.
    EXPECT_TRUE(harness.logged("request lowPowerMode failed: pmset exited with 1"));
    EXPECT_EQ(outcome(harness.process(HelperCommand::lowPowerMode)), "missing low power flag");
}

TEST(HelperCommandsTest, MagSafeLEDPicksTheLaptopsKey) {
    HelperHarness firmware;
    EXPECT_EQ(outcome(firmware.process(HelperCommand::magsafeLED, std::nullopt, 3)), "ok");
    // The mode number goes into the key unchanged: 3 into ACLC here, 2 into CHWA on the legacy
    // model below.
    EXPECT_EQ(firmware.smcByte("ACLC"), 3);
    EXPECT_EQ(outcome(firmware.process(HelperCommand::magsafeLED, std::nullopt, -1)), "invalid LED mode");

    HelperHarness legacy({.model = "legacy"});
    EXPECT_EQ(outcome(legacy.process(HelperCommand::magsafeLED, std::nullopt, 2)), "ok");
    EXPECT_EQ(legacy.smcByte("CHWA"), 2);

    HelperHarness none({.model = "none"});
    // Mode 0 is valid, so the refusal is due to the laptop, which has neither key.
    EXPECT_EQ(outcome(none.process(HelperCommand::magsafeLED, std::nullopt, 0)),
              "This Mac has no controllable MagSafe LED");
}

TEST(HelperCommandsTest, StatusDescribesTheDaemon) {
    HelperHarness harness;
    harness.fakes.nativeLimit->setStatus(nativeStatus(true, true, 80));
    const HelperStatus status = *harness.process(HelperCommand::status).status;
    // The daemon shares the test's process, so its process id is the test's own. The time is
    // compared exactly, which works because it comes from the harness's clock and not from the
    // system's.
    EXPECT_EQ(status,
              HelperStatus(std::string(HalvexVersion::string), ::getpid(), false, false, true, 80,
                           "nativeMCL", harness.clock->now(), std::nullopt, HelperProtocolInfo::version));
    // Once the native limit is neither supported nor enabled, the next status names the SMC as the
    // backend and leaves the limit out instead of repeating the 80.
    harness.fakes.nativeLimit->setStatus(nativeStatus(false, false));
    const HelperStatus smc = *harness.process(HelperCommand::status).status;
    EXPECT_EQ(smc.backend, "smc");
    EXPECT_EQ(smc.nativeLimit, std::nullopt);
}

}  // namespace
}  // namespace halvex
