/*
 * Checks how the helper's state is derived from a few facts, which text and name each state gives,
 * and when two states are equal. The first tests work on the state values alone. The fixture tests
 * at the end set the same kind of facts on the fixture's hardware and read the state that the app
 * model reaches; there a tick has to come between a change and the reading.
 */
#include <gtest/gtest.h>

#include "Halvex/HelperSetup/HelperState.h"
#include "Support/App/AppModelFixture.h"

namespace halvex::test {
namespace {

using Kind = HelperState::Kind;

// Each case sets flags that would lead to a later state as well, so a changed order of the tests
// in derive shows up as a wrong kind.
TEST(HelperStateTest, DerivationTestsItsFactsInOrder) {
    struct Case {
        const char* name;
        HelperState::Inputs inputs;
        Kind expected;
    };
    const HelperProbe silent = HelperProbe::timeout();
    // The flags go by position: installing, available, old protocol, approval needed, files
    // installed, within the grace period; the probe comes last. In the last case the grace period
    // counts for nothing, as no files are installed.
    const Case cases[] = {
        {"nothing", {}, Kind::notInstalled},
        {"installing wins over everything", {true, true, true, true, true, false, silent}, Kind::installing},
        {"available wins over approval", {false, true, false, true, true, false, silent}, Kind::connected},
        {"available but old protocol", {false, true, true, false, true, false, silent}, Kind::outdated},
        {"approval wins over installed files",
         {false, false, false, true, true, false, silent},
         Kind::needsApproval},
        {"installed within the grace period",
         {false, false, false, false, true, true, silent},
         Kind::starting},
        {"installed after the grace period",
         {false, false, false, false, true, false, silent},
         Kind::notResponding},
        {"grace period without files", {false, false, false, false, false, true, silent}, Kind::notInstalled},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HelperState::derive(c.inputs).kind(), c.expected) << c.name;
    }
    // The kind alone leaves out the probe, so the whole value is compared to show that derive
    // passes it on.
    EXPECT_EQ(HelperState::derive({false, false, false, false, true, false, silent}),
              HelperState::notResponding(silent));
}

TEST(HelperStateTest, TextsAndNames) {
    struct Case {
        HelperState state;
        const char* detail;
        const char* name;
    };
    const Case cases[] = {
        {HelperState::starting(), "macOS is starting the helper. This takes a few seconds after login.",
         "starting"},
        {HelperState::installing(), "Enter your administrator password in the dialog that appears.",
         "installing"},
        {HelperState::notInstalled(),
         "Needed for limits below 80%, discharge and sleep control. Asks for your password once.",
         "notInstalled"},
        {HelperState::needsApproval(),
         "Turn on Halvex under Login Items & Extensions > Allow in the Background.", "needsApproval"},
        {HelperState::outdated(), "This version of Halvex comes with a newer helper.", "outdated"},
        {HelperState::connected(), "Full charge control is available.", "connected"},
        {HelperState::notResponding(HelperProbe::permissionDenied()),
         "The helper from an earlier version can't be reached after a restart. Repair once to fix this for "
         "good.",
         nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.state.detail(), c.detail);
        // A null name means it is not compared here: the name of a helper that does not respond
        // contains the probe's summary and is built below.
        if (c.name) {
            EXPECT_EQ(c.state.diagnosticName(), c.name);
        }
    }
    const HelperProbe probe = HelperProbe::timeout();
    // A timeout gets the general text with the summary put in, unlike a denied permission, which
    // has a fixed text of its own in the table.
    EXPECT_EQ(HelperState::notResponding(probe).detail(),
              "The helper is installed but not answering (" + probe.summary() + "). Repair reinstalls it.");
    EXPECT_EQ(HelperState::notResponding(probe).diagnosticName(), "notResponding (" + probe.summary() + ")");
}

TEST(HelperStateTest, NotRespondingValuesAreEqualOnlyWithEqualProbes) {
    // The two probes are made separately, so equality goes by what they hold.
    EXPECT_EQ(HelperState::notResponding(HelperProbe::timeout()),
              HelperState::notResponding(HelperProbe::timeout()));
    EXPECT_NE(HelperState::notResponding(HelperProbe::timeout()),
              HelperState::notResponding(HelperProbe::permissionDenied()));
    EXPECT_NE(HelperState::starting(), HelperState::installing());
}

class HelperStateModelTest : public AppModelFixture {};

TEST_F(HelperStateModelTest, ProtocolDecidesBetweenOutdatedAndConnected) {
    // This holds for all the cases, so only the stored status decides between the two kinds.
    hardware->engineSide.setHelperAvailable(true);
    struct Case {
        std::optional<std::int64_t> protocol;
        bool haveStatus;
        Kind expected;
    };
    // Protocol 2 is current, while 1 or a status that gives no protocol is old. Without any status
    // the helper counts as connected.
    const Case cases[] = {
        {std::nullopt, true, Kind::outdated},
        {1, true, Kind::outdated},
        {2, true, Kind::connected},
        {std::nullopt, false, Kind::connected},  // no status stored: nothing says it is old
    };
    for (const auto& c : cases) {
        std::optional<HelperStatus> status;
        if (c.haveStatus)
            status = HelperStatus("1.0", 9, false, false, false, std::nullopt, "smc", Date{1}, std::nullopt,
                                  c.protocol);
        // One model goes through all the cases, so the status is set even when it is empty;
        // otherwise the last case would still see protocol 2.
        hardware->engineSide.setHelperStatus(status);
        tickOnce();
        EXPECT_EQ(model().helperState().kind(), c.expected);
        EXPECT_EQ(model().helperNeedsUpdate(), c.expected == Kind::outdated);
    }
}

TEST_F(HelperStateModelTest, SilentInstalledDaemonStartsThenStopsResponding) {
    hardware->engineSide.setHelperAvailable(false);
    hardware->setFilesInstalled(true);
    hardware->setProbe(HelperProbe::timeout());
    // Called for its effect alone: the model is in place before the clock moves.
    model();
    advance(10);
    tickOnce();
    // The grace period ends between the two ticks: after 10 seconds the silent helper is still
    // starting, after 16 it is not responding.
    EXPECT_EQ(model().helperState(), HelperState::starting());
    advance(6);
    tickOnce();
    EXPECT_EQ(model().helperState(), HelperState::notResponding(HelperProbe::timeout()));
}

}  // namespace
}  // namespace halvex::test
