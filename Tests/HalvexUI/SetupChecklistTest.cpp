/*
 * Checks the value that SetupChecklist::make derives from a Facts, with no window involved. Each
 * test fills a Facts, usually through facts(), calls make, and compares the resulting statuses,
 * step numbers, button titles and texts. A result does not follow later edits to its Facts, so a
 * test that changes a field calls make again before it reads anything. The tests move from the
 * table of states to the single lines of text: helper, error, refusal, and finally the verify
 * step.
 */
#include <gtest/gtest.h>

#include "HalvexUI/Onboarding/SetupChecklist.h"

namespace halvex::test {
namespace {

using Status = SetupChecklist::StepStatus;
using Facts = SetupChecklist::Facts;

// Without a battery, only designCapacitymAh keeps its default; percentage is 64 either way. That
// is how the last test can see the percentage left out of the battery line when no battery is
// found.
Facts facts(HelperState state, ChargeBackendKind backend, bool skipped = false, bool battery = true) {
    Facts f;
    f.helperState = std::move(state);
    f.backend = backend;
    f.helperSkipped = skipped;
    if (battery) f.designCapacitymAh = 5100;
    f.percentage = 64;
    return f;
}

// Each row gives one combination of helper state, backend and skip, with everything the checklist
// should show for it. Verify waits while the helper step is current, becomes current when the
// helper is done but battery or backend is missing, and is done otherwise.
TEST(SetupChecklistTest, StepStatusesNumbersAndButtonsFollowTheModel) {
    struct Case {
        const char* name;
        Facts facts;
        Status helper;
        // Goes with verifyNumber: the approval step takes number 2, so verify moves from 2 to 3 in
        // the two rows that need approval, even when the helper was skipped.
        bool approval;
        int verifyNumber;
        Status verify;
        // Empty means that no install, update or repair button is offered, as while installing,
        // starting, awaiting approval or connected.
        std::optional<std::string> action;
        bool skip;
        std::string closing;
    };
    using K = ChargeBackendKind;
    const HelperProbe timeout = HelperProbe::timeout();
    // A skip counts only with nativeMCL. The same skipped flag with firmwareLimit leaves the
    // helper step current and verify waiting, since nothing else there can hold the limit.
    const std::vector<Case> cases{
        {"native, not installed", facts(HelperState::notInstalled(), K::nativeMCL), Status::current, false, 2,
         Status::waiting, "Install Helper…", true, "Finish Later"},
        {"native, skipped", facts(HelperState::notInstalled(), K::nativeMCL, true), Status::skipped, false, 2,
         Status::done, "Install Helper…", false, "Done"},
        {"firmware, not installed: no skip", facts(HelperState::notInstalled(), K::firmwareLimit),
         Status::current, false, 2, Status::waiting, "Install Helper…", false, "Finish Later"},
        {"skip no longer counts off the native limit",
         facts(HelperState::notInstalled(), K::firmwareLimit, true), Status::current, false, 2,
         Status::waiting, "Install Helper…", false, "Finish Later"},
        {"installing", facts(HelperState::installing(), K::firmwareLimit), Status::current, false, 2,
         Status::waiting, std::nullopt, false, "Finish Later"},
        {"starting", facts(HelperState::starting(), K::smcTahoe), Status::current, false, 2, Status::waiting,
         std::nullopt, false, "Finish Later"},
        {"needs approval", facts(HelperState::needsApproval(), K::firmwareLimit), Status::current, true, 3,
         Status::waiting, std::nullopt, false, "Finish Later"},
        {"needs approval, skipped on native", facts(HelperState::needsApproval(), K::nativeMCL, true),
         Status::skipped, true, 3, Status::done, std::nullopt, false, "Done"},
        {"outdated", facts(HelperState::outdated(), K::firmwareLimit), Status::current, false, 2,
         Status::waiting, "Update Helper…", false, "Finish Later"},
        {"not responding", facts(HelperState::notResponding(timeout), K::bclm), Status::current, false, 2,
         Status::waiting, "Repair…", false, "Finish Later"},
        {"connected", facts(HelperState::connected(), K::firmwareLimit), Status::done, false, 2, Status::done,
         std::nullopt, false, "Done"},
        {"connected, no battery", facts(HelperState::connected(), K::firmwareLimit, false, false),
         Status::done, false, 2, Status::current, std::nullopt, false, "Finish Later"},
        {"connected, no backend", facts(HelperState::connected(), K::none), Status::done, false, 2,
         Status::current, std::nullopt, false, "Finish Later"},
    };
    for (const Case& c : cases) {
        const SetupChecklist list = SetupChecklist::make(c.facts);
        EXPECT_EQ(list.helperStatus, c.helper) << c.name;
        EXPECT_EQ(list.showApproval, c.approval) << c.name;
        EXPECT_EQ(list.verifyNumber, c.verifyNumber) << c.name;
        EXPECT_EQ(list.verifyStatus, c.verify) << c.name;
        EXPECT_EQ(list.actionTitle, c.action) << c.name;
        EXPECT_EQ(list.showSkip, c.skip) << c.name;
        // The closing title follows the verify step: "Done" in the rows where verify is done,
        // "Finish Later" in the others.
        EXPECT_EQ(list.closingTitle(), c.closing) << c.name;
    }
}

TEST(SetupChecklistTest, TheHelperLineNamesTheVersionOrExplainsTheState) {
    Facts f = facts(HelperState::connected(), ChargeBackendKind::firmwareLimit);
    EXPECT_EQ(SetupChecklist::make(f).helperLine, "Helper connected.");
    f.helperVersion = "2.1.0";
    EXPECT_EQ(SetupChecklist::make(f).helperLine, "Helper connected (version 2.1.0).");
    // The version 2.1.0 is still set here, so this also shows that it is named only once
    // connected; before that the line is the state's own detail text.
    f.helperState = HelperState::starting();
    const SetupChecklist starting = SetupChecklist::make(f);
    EXPECT_EQ(starting.helperLine, HelperState::starting().detail());
    EXPECT_EQ(starting.progressText, "Connecting to the helper…");
    f.helperState = HelperState::installing();
    EXPECT_EQ(SetupChecklist::make(f).progressText, "Installing the helper…");
}

TEST(SetupChecklistTest, TheErrorShowsOnlyUntilTheHelperConnects) {
    Facts f = facts(HelperState::notInstalled(), ChargeBackendKind::firmwareLimit);
    f.errorMessage = "The helper could not be installed.";
    EXPECT_EQ(SetupChecklist::make(f).error, "The helper could not be installed.");
    // errorMessage stays set, so the missing error comes from the connected state alone.
    f.helperState = HelperState::connected();
    EXPECT_FALSE(SetupChecklist::make(f).error);
}

TEST(SetupChecklistTest, ARefusedInstallIsExplainedInPlaceOfItsButtonOnly) {
    const std::string refusal = "Move it first.";
    using K = ChargeBackendKind;
    const struct {
        const char* name;
        Facts facts;
        // True for the three states that would otherwise offer a button. The other three have no
        // button to replace, so the refusal has nothing to explain there.
        bool explained;
    } cases[] = {
        {"not installed", facts(HelperState::notInstalled(), K::nativeMCL), true},
        {"outdated", facts(HelperState::outdated(), K::firmwareLimit), true},
        {"not responding", facts(HelperState::notResponding(HelperProbe::timeout()), K::bclm), true},
        {"needs approval: its own step", facts(HelperState::needsApproval(), K::firmwareLimit), false},
        {"starting", facts(HelperState::starting(), K::firmwareLimit), false},
        {"connected", facts(HelperState::connected(), K::firmwareLimit), false},
    };
    // Taken by copy because the table is const and each row's facts get the refusal added.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        c.facts.installRefusal = refusal;
        const SetupChecklist list = SetupChecklist::make(c.facts);
        EXPECT_FALSE(list.actionTitle);
        // The refusal is wrapped in an optional so that both branches share one type; a bare
        // string and nullopt would not compile.
        EXPECT_EQ(list.refusalLine, c.explained ? std::optional(refusal) : std::nullopt);
    }
    // Skipping stays possible; the refusal, said once, is no error besides.
    Facts f = facts(HelperState::notInstalled(), K::nativeMCL);
    f.installRefusal = refusal;
    // The error repeats the refusal word for word. Without a refusal, the same helper state does
    // show its error, as the test before this one checks.
    f.errorMessage = refusal;
    const SetupChecklist list = SetupChecklist::make(f);
    EXPECT_TRUE(list.showSkip);
    EXPECT_FALSE(list.error);
}

// installOfferKnown separates "not yet known" from "refused": the button keeps its title but is
// disabled, and no refusal is given until the answer is in.
TEST(SetupChecklistTest, BeforeTheFolderCheckAnswersTheInstallIsShownButNotOffered) {
    using K = ChargeBackendKind;
    for (const auto& state : {HelperState::notInstalled(), HelperState::outdated(),
                              HelperState::notResponding(HelperProbe::timeout())}) {
        SCOPED_TRACE(state.diagnosticName());
        Facts f = facts(state, K::nativeMCL);
        f.installOfferKnown = false;
        const SetupChecklist list = SetupChecklist::make(f);
        EXPECT_TRUE(list.actionTitle);
        EXPECT_FALSE(list.actionEnabled);
        EXPECT_FALSE(list.refusalLine);
        // Holds for the outdated and not responding states too, so on the native limit skipping is
        // not confined to a helper that was never installed.
        EXPECT_TRUE(list.showSkip) << "skipping needs no check";
        f.installOfferKnown = true;
        EXPECT_TRUE(SetupChecklist::make(f).actionEnabled);
    }
}

TEST(SetupChecklistTest, ChecksAndLinesOfTheVerifyStep) {
    Facts skipped = facts(HelperState::notInstalled(), ChargeBackendKind::nativeMCL, true);
    SetupChecklist list = SetupChecklist::make(skipped);
    // The order is part of the result: helper, battery, charge control. The indexes 1 and 2 used
    // further down rely on it. A skipped helper counts as ticked.
    EXPECT_EQ(list.checks,
              (std::vector<SetupChecklist::Check>{{true, "Helper skipped"},
                                                  {true, "Battery detected (64%)"},
                                                  {true, "Charge control: macOS native charge limit"}}));
    EXPECT_EQ(list.skippedLine,
              "Skipped. macOS's own charge limit (80–100%) will be used. Install the helper any "
              "time from Settings > Helper.");
    // facts() sets no limit, so the 80% comes from the defaults of Facts.
    EXPECT_EQ(list.readyLine, "Halvex is ready. It lives in your menu bar; your charge limit is 80%.");
    skipped.limitEnabled = false;
    EXPECT_EQ(SetupChecklist::make(skipped).readyLine,
              "Halvex is ready. It lives in your menu bar; your charge limit is off, turn it on from the "
              "menu bar.");

    // No battery and no backend: both checks unticked, only the battery's problem named.
    Facts bare = facts(HelperState::connected(), ChargeBackendKind::none, false, false);
    list = SetupChecklist::make(bare);
    EXPECT_EQ(list.checks[1], (SetupChecklist::Check{false, "Battery detected"}));
    EXPECT_EQ(list.checks[2], (SetupChecklist::Check{false, "Charge control supported on this Mac"}));
    EXPECT_EQ(list.problemLine, "Halvex needs a MacBook with a built-in battery.");
    EXPECT_FALSE(list.readyLine);

    // A cycle count alone is enough for a battery to be taken as present, though the design
    // capacity is still unset. The problem named therefore moves on from the battery to the
    // missing backend.
    bare.cycleCount = 3;
    EXPECT_EQ(
        SetupChecklist::make(bare).problemLine,
        "Halvex couldn't find a way to control charging on this Mac. Copy the diagnostics and send them to "
        "support.");
}

}  // namespace
}  // namespace halvex::test
