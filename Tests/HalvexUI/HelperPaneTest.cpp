/*
 * Puts the helper's model into one state after another and reads what the settings pane shows and
 * offers. Tests arrange scripted hardware, model values or a bundle folder, let the engine notice
 * with tickOnce or advance where needed, and call sync so the pane catches up. Where the message
 * of an action still under way is wanted, processPostedEvents takes the place of sync, which would
 * let the action finish. Checks that depend on who owns a file or folder run in full only as root,
 * and are otherwise reported as skipped.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <fstream>
#include <thread>

#include "Halvex/HelperSetup/HelperInstaller.h"
#include "HalvexUI/Popover/ProgressSpinner.h"
#include "HalvexUI/Settings/ActionStatus.h"
#include "HalvexUI/Settings/FormSection.h"
#include "HalvexUI/Settings/HelperPane.h"
#include "SettingsPaneFixture.h"
#include "Support/App/FolderCheckRecorder.h"
#include "Support/App/ScriptedDiagnosticsSource.h"
#include "Support/BundlePlaces.h"
#include "Support/InstallerScriptBundle.h"

namespace halvex::test {
namespace {

/// The texts of each row of `rows`, row by row, in the order they are laid out.
std::vector<std::vector<std::string>> rowTexts(const QWidget& rows) {
    // Direct children count as rows, while labels are looked for at any depth inside each. A row
    // without labels gives an empty line, and no rows at all give an empty result.
    std::vector<std::vector<std::string>> texts;
    for (const QWidget* row : rows.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        std::vector<std::string> line;
        for (const QLabel* label : row->findChildren<QLabel*>()) line.push_back(label->text().toStdString());
        texts.push_back(line);
    }
    return texts;
}

class HelperPaneTest : public SettingsPaneFixture {
protected:
    // Hands the fixture a scripted source, so that diagnostics come from the test and the number
    // of gatherings can be checked.
    HelperPaneTest() : SettingsPaneFixture(std::make_shared<ScriptedDiagnosticsSource>()) {}

    // The cast is unchecked. It holds because the constructor above put a
    // ScriptedDiagnosticsSource into the services, so a test must not replace it with another
    // kind.
    ScriptedDiagnosticsSource& machine() { return static_cast<ScriptedDiagnosticsSource&>(*diagnostics()); }
    std::shared_ptr<DiagnosticsSource> diagnostics() { return model().services().diagnosticsSource; }

    /// Closes the pane and opens it again, as switching panes does.
    void reopen() {
        // Showing the pane makes it ask for a new folder check, and sync lets the answer arrive.
        // Tests that change the bundle call this before they look at the buttons.
        pane->hide();
        pane->show();
        sync();
    }

    HelperPane* pane = open<HelperPane>();
};

TEST_F(HelperPaneTest, EachStateHasItsTitleSymbolAndAction) {
    // The cases share one pane and are not undone, so their order matters. The helper is still
    // missing when approval is set, and both still hold when installing is set; each later state
    // has to win over the earlier ones.
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* title;
        const char* symbol;
        const char* action;  // empty: none
        bool spinner;
    } cases[] = {
        {"connected", [] {}, "Helper connected", "checkmark.seal.fill", "Reinstall…", false},
        {"not installed",
         [&] {
             // Both settings are needed for this state. A silent helper whose files are present is
             // shown as not responding instead.
             hardware->engineSide.setHelperAvailable(false);
             hardware->setFilesInstalled(false);
             tickOnce();
         },
         "Helper not installed", "exclamationmark.triangle", "Install Helper…", false},
        {"needs approval", [&] { model().helperNeedsApproval.set(true); },
         "Helper turned off in System Settings", "exclamationmark.triangle", "Open System Settings…", false},
        {"installing", [&] { model().installingHelper.set(true); }, "Installing the helper…", "seal", "",
         true},
    };
    for (const auto& c : cases) {
        c.arrange();
        sync();
        EXPECT_EQ(pane->stateTitle().text().toStdString(), c.title) << c.name;
        EXPECT_EQ(pane->stateSymbol().toStdString(), c.symbol) << c.name;
        // isVisibleTo tells whether the button would show with its window, so the test window
        // itself need not be visible. An empty action text stands for no button.
        EXPECT_EQ(pane->actionButton().isVisibleTo(&window), *c.action != '\0') << c.name;
        if (*c.action) {
            EXPECT_EQ(pane->actionButton().text().toStdString(), c.action) << c.name;
        }
        EXPECT_EQ(pane->spinner().isVisibleTo(&window), c.spinner) << c.name;
    }
    EXPECT_FALSE(pane->removeButton().isEnabled()) << "installing, and no files on disk";
}

TEST_F(HelperPaneTest, TheReportedStatusShowsInTheSubtitleAndItsSection) {
    // Before the daemon has reported anything, the subtitle falls back on the general text for a
    // connected helper and the status section stays hidden.
    EXPECT_EQ(pane->stateSubtitle().text().toStdString(), HelperState::connected().detail());
    EXPECT_FALSE(pane->statusSection().isVisibleTo(&window));
    // The version and process number come back in the subtitle. In the section, a set flag reads
    // "Active", an unset one "No" and a missing limit "None".
    hardware->engineSide.setHelperStatus(HelperStatus("2.0.1", 412, true, false, false, std::nullopt,
                                                      "firmwareLimit", Date{}, std::nullopt, 2));
    // The hardware's new status reaches the model at the engine's tick; sync alone follows later,
    // for the pane.
    tickOnce();
    sync();
    EXPECT_EQ(pane->stateSubtitle().text().toStdString(), "Version 2.0.1 · process 412");
    EXPECT_TRUE(pane->statusSection().isVisibleTo(&window));
    EXPECT_EQ(pane->adapterCut().value().text().toStdString(), "Active");
    EXPECT_EQ(pane->sleepDisabled().value().text().toStdString(), "No");
    EXPECT_EQ(pane->nativeLimit().value().text().toStdString(), "None");
}

TEST_F(HelperPaneTest, TheSupportBlockComesWithAFailedInstallAndTheStatusMessageShows) {
    EXPECT_FALSE(pane->supportBlock().isVisibleTo(&window));
    // The failure is put straight into the model, so no install has to be run. It alone brings up
    // the support block, while the message goes to the note.
    model().lastInstallFailure.set(std::string("The helper did not start."));
    model().statusMessage.set(std::string("Collecting diagnostics…"));
    sync();
    EXPECT_TRUE(pane->supportBlock().isVisibleTo(&window));
    EXPECT_EQ(pane->statusNote().text().toStdString(), "Collecting diagnostics…");
}

TEST_F(HelperPaneTest, TheRepairAndUpdateStatesOfferTheirFixesWhichReinstall) {
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* title;
        const char* action;
        bool support;
    } cases[] = {
        {"not responding",
         [&] {
             // The files are there but the daemon stays silent past the wait for it.
             hardware->engineSide.setHelperAvailable(false);
             hardware->setFilesInstalled(true);
             advance(20);
         },
         "Helper isn't responding", "Repair…", true},
        {"outdated",
         [&] {
             // A daemon that reports no protocol version speaks the first one.
             hardware->engineSide.setHelperAvailable(true);
             hardware->engineSide.setHelperStatus(HelperStatus("1.0.0", 77, false, false, false, std::nullopt,
                                                               "firmwareLimit", Date{}, std::nullopt));
             tickOnce();
         },
         "Helper update available", "Update Helper…", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        sync();
        // With no failure recorded, a visible support block must come from the helper's state
        // itself.
        ASSERT_FALSE(model().lastInstallFailure.get().has_value());
        EXPECT_EQ(pane->stateTitle().text().toStdString(), c.title);
        EXPECT_EQ(pane->stateSymbol().toStdString(), "exclamationmark.triangle");
        ASSERT_TRUE(pane->actionButton().isVisibleTo(&window));
        EXPECT_EQ(pane->actionButton().text().toStdString(), c.action);
        EXPECT_EQ(pane->supportBlock().isVisibleTo(&window), c.support) << "with no failed install";

        // The fix reinstalls: the password prompt is awaited, and said so beside the button.
        pane->actionButton().click();
        // Handles what the click posted and no more. After a full sync the attempt would be over
        // and the waiting message gone.
        processPostedEvents();
        EXPECT_TRUE(model().installingHelper.get());
        EXPECT_EQ(pane->statusNote().status().toStdString(), "Waiting for your administrator password…");
        EXPECT_TRUE(pane->supportStatus().status().isEmpty());
        // No installer in this bundle: the attempt ends, and the next case starts afresh.
        sync();
        // The ended attempt leaves a failure and a message behind. Uncleared, they would bring up
        // the support block in the outdated case, which expects it hidden.
        model().lastInstallFailure.set(std::nullopt);
        model().statusMessage.set(std::nullopt);
    }
}

TEST_F(HelperPaneTest, TheSMCSectionHasNoRowsBeforeARefreshThenEveryKeyMissingOnesAsNotPresent) {
    // One key that can be read, one that is absent and one that exists in the report but could not
    // be read; the pane shows the last two alike.
    machine().reports = {SMCKeyReport{"bfD0", true, "ui32", 4, "70 (0x00000046)", std::nullopt},
                         SMCKeyReport{"CH0B", false, "", 0, "", std::nullopt},
                         SMCKeyReport::unreadable("CHTE", "not privileged")};
    EXPECT_FALSE(pane->keyRows().isVisibleTo(&window));
    EXPECT_TRUE(rowTexts(pane->keyRows()).empty());
    // Opening the pane gathers nothing. The click below is what makes the count 1.
    EXPECT_EQ(machine().gathers, 0);

    click(pane->refreshButton());
    EXPECT_EQ(machine().gathers, 1);
    EXPECT_TRUE(pane->keyRows().isVisibleTo(&window));
    // Type and size share one label, as in "ui32 · 4B". A key without a value has two labels
    // instead of three.
    EXPECT_EQ(rowTexts(pane->keyRows()), (std::vector<std::vector<std::string>>{
                                             {"bfD0", "ui32 · 4B", "70 (0x00000046)"},
                                             {"CH0B", "Not present"},
                                             {"CHTE", "Not present"},
                                         }));
    // The rows come under the buttons, so what was clicked stays where it was.
    EXPECT_LT(pane->refreshButton().mapTo(pane, QPoint()).y(), pane->keyRows().mapTo(pane, QPoint()).y());
}

TEST_F(HelperPaneTest, CopyTerminalCommandPutsTheCommandOnThePasteboardAndSaysSoBesideIt) {
    // The copy button sits in the support block, which a failed install brings up.
    model().lastInstallFailure.set(std::string("The helper did not start."));
    {
        // No installer script in the bundle: nothing to copy.
        const InstallerScriptBundle bundle(false);
        // The bundle changed after the pane was opened, so it has to be opened again to take
        // notice.
        reopen();
        EXPECT_FALSE(pane->copyCommand().isEnabled());
        // A click on a disabled button does nothing, so neither the pasteboard nor the status
        // message may change.
        click(pane->copyCommand());
        EXPECT_EQ(pasteboard->clears, 0);
        EXPECT_FALSE(model().statusMessage.get().has_value());
    }
    // The bundle without a script went away with the block above, so the two are never in place
    // together.
    const InstallerScriptBundle bundle(true);
    reopen();
    ASSERT_TRUE(pane->supportBlock().isVisibleTo(&window));
    ASSERT_TRUE(pane->copyCommand().isEnabled());
    // Other text is there first, so a match below can only come from the click. Setting it this
    // way does not add to clears, which is still expected to be 1.
    pasteboard->setString("something else");
    click(pane->copyCommand());
    EXPECT_EQ(pasteboard->clears, 1);
    // The single quotes keep a path with spaces together as one argument in the shell.
    EXPECT_EQ(pasteboard->text, "sudo /bin/sh '" + bundle.script() + "'");
    EXPECT_EQ(pane->supportStatus().status().toStdString(),
              "Command copied. Paste it into Terminal and enter your password.");
    // The message belongs beside the button that was clicked; the other two places have to stay
    // empty.
    EXPECT_TRUE(pane->statusNote().status().isEmpty());
    EXPECT_TRUE(pane->diagnosticsStatus().status().isEmpty());
}

TEST_F(HelperPaneTest, NoInstallReinstallOrRemovalIsOfferedFromAFolderAnotherUserCanChange) {
    // Created before any bundle is opened, so it sees every folder check that the reopenings below
    // cause.
    const FolderCheckRecorder checks;
    model().lastInstallFailure.set(std::string("The helper did not start."));  // the support block
    for (const BundlePlace& place : bundlePlaces()) {
        SCOPED_TRACE(place.name);
        const InstallerScriptBundle bundle(true);
        // Puts the bundle's folder into the condition being tested. If that fails, the
        // expectations below would be about some other folder, so the test stops.
        ASSERT_TRUE(place.hold(bundle.folder.path()));
        reopen();
        const struct {
            const char* action;
            bool available;
        } states[] = {{"Reinstall…", true}, {"Install Helper…", false}};
        // A connected helper offers "Reinstall…" and a missing one "Install Helper…". Both are
        // tried in each place, since the refusal has to cover either action.
        for (const auto& state : states) {
            SCOPED_TRACE(state.action);
            hardware->engineSide.setHelperAvailable(state.available);
            hardware->setFilesInstalled(state.available);
            tickOnce();
            sync();
            // The button keeps its text even while hidden, so this first confirms the state and
            // the next line can then test visibility alone.
            ASSERT_EQ(pane->actionButton().text().toStdString(), state.action);
            EXPECT_EQ(pane->actionButton().isVisibleTo(&window), place.offered);
            // Removal needs an acceptable folder and also something to remove, so it stays
            // disabled in the second state even where installing is offered.
            EXPECT_EQ(pane->removeButton().isEnabled(), place.offered && state.available);
            EXPECT_EQ(pane->copyCommand().isEnabled(), place.offered);
            EXPECT_EQ(pane->moveNote().isVisibleTo(&window), !place.offered);
            if (!place.offered) {
                EXPECT_EQ(pane->moveNote().text().toStdString(), HelperInstaller::moveFirstText);
            }
        }
    }
    EXPECT_EQ(checks.on(std::this_thread::get_id()), 0) << "the folders were walked on the main thread";
    // Comes last, so that whatever could be checked without root has been. A failure recorded
    // earlier still fails the test despite the skip.
    if (::geteuid() != 0) GTEST_SKIP() << placesNeedRoot;
}

// The pane draws what the model's last folder check found and walks no folder itself;
// opening it asks the model for a check, which runs off the main thread.
TEST_F(HelperPaneTest, ItShowsTheModelsInstallOfferAndChecksNoFolderItself) {
    const auto mainThread = std::this_thread::get_id();
    const FolderCheckRecorder checks;
    // Files installed, the daemon silent past the wait for it: "Repair…", "Remove…" and the
    // support block with "Copy Terminal Command".
    hardware->engineSide.setHelperAvailable(false);
    hardware->setFilesInstalled(true);
    advance(20);
    sync();
    // Fixes the starting point: in this state the action, removal and copy buttons all depend on
    // the offer, so each case below changes nothing else.
    ASSERT_EQ(pane->actionButton().text().toStdString(), "Repair…");
    const std::string refusal = "Said by the model.";
    // No offer means no check has finished: the action shows but cannot be used yet. An offer with
    // a refusal hides it and shows the reason. The second part of an offer is the command to copy,
    // which may be missing while installing is still offered.
    const struct {
        const char* name;
        std::optional<InstallOffer> offer;
        bool actionShown;
        bool offered;  // the action and "Remove…" enabled
        bool copyable;
    } cases[] = {
        {"not checked yet", std::nullopt, true, false, false},
        {"offered", InstallOffer{std::nullopt, "sudo /bin/sh '/Apps/Halvex.app/install-helper.sh'"}, true,
         true, true},
        {"offered, with no install script", InstallOffer{}, true, true, false},
        {"refused", InstallOffer{refusal, std::nullopt}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model().installOffer.set(c.offer);
        sync();
        EXPECT_EQ(pane->actionButton().isVisibleTo(&window), c.actionShown);
        // Whether a hidden button is enabled does not matter, so the refused case leaves this out.
        if (c.actionShown) {
            EXPECT_EQ(pane->actionButton().isEnabled(), c.offered);
        }
        EXPECT_EQ(pane->removeButton().isEnabled(), c.offered);
        // The offer is tested first because reading the refusal of an absent offer would be
        // undefined.
        const bool refused = c.offer && c.offer->refusal;
        EXPECT_EQ(pane->moveNote().isVisibleTo(&window), refused);
        if (refused) {
            EXPECT_EQ(pane->moveNote().text().toStdString(), refusal);
        }
        EXPECT_EQ(pane->copyCommand().isEnabled(), c.copyable);
    }
    // Taking the count here leaves earlier checks out, so exactly one more has to come from the
    // reopening.
    const int before = checks.count();
    reopen();
    EXPECT_EQ(checks.count(), before + 1) << "opening the pane asked for no check";
    EXPECT_EQ(checks.on(mainThread), 0) << "the folders were walked on the main thread";
    // The last case left a refusal in the model. The check started by reopening has to replace it
    // with a real offer, which enables the button again.
    ASSERT_TRUE(model().installOffer.get());
    EXPECT_TRUE(model().installOffer.get()->offered()) << "the test program's own folders";
    EXPECT_TRUE(pane->actionButton().isEnabled());
}

TEST_F(HelperPaneTest, EachActionTellsItsOutcomeBesideItsOwnRow) {
    model().lastInstallFailure.set(std::string("The helper did not start."));
    sync();
    // Two buttons do the same work from different places, so each is paired with the status that
    // has to speak for it.
    const struct {
        const char* name;
        QPushButton* button;
        const ActionStatus* place;
    } cases[] = {
        {"the support block's Copy Diagnostics", &pane->copyDiagnosticsButton(), &pane->supportStatus()},
        {"the SMC section's Copy diagnostics", &pane->copyReportButton(), &pane->diagnosticsStatus()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.button->click();
        // Stops while the diagnostics are still being collected, so the first message can be read
        // before sync brings the result.
        processPostedEvents();
        EXPECT_EQ(c.place->status().toStdString(), "Collecting diagnostics…");
        sync();
        EXPECT_EQ(c.place->status().toStdString(), "Diagnostics copied. Paste them into your support email.");
        // In the second round the support status still held the first round's result, so this also
        // shows that a new action clears the old message.
        for (const ActionStatus* other :
             {&pane->statusNote(), &pane->supportStatus(), &pane->diagnosticsStatus()}) {
            if (other != c.place) {
                EXPECT_TRUE(other->status().isEmpty());
            }
        }
    }
    // The state row's own action takes the model's news back beside it.
    ASSERT_EQ(pane->actionButton().text().toStdString(), "Reinstall…");
    // Starting the install has to clear the diagnostics result left by the loop.
    pane->actionButton().click();
    processPostedEvents();
    EXPECT_EQ(pane->statusNote().status().toStdString(), "Waiting for your administrator password…");
    EXPECT_TRUE(pane->diagnosticsStatus().status().isEmpty());
    EXPECT_TRUE(pane->supportStatus().status().isEmpty());
    // Lets the install attempt end before the fixture is taken down.
    sync();
}

TEST_F(HelperPaneTest, ShowHelperLogNeedsTheLogAndSaysWhenNothingOpensIt) {
    const TempRoot root;
    // The log is looked for below a temporary root, so the machine's own log is neither needed nor
    // touched.
    const std::string log = root.path() + "/var/log/halvex-helper.log";
    std::vector<QString> opened;
    bool opens = false;
    // Stands in for the desktop: it records each path and answers with the current value of opens.
    // Both are captured by reference, so changing opens later changes the answer without a new
    // opener.
    pane->setLogOpener([&](const QString& path) {
        opened.push_back(path);
        return opens;
    });
    pane->refresh();
    EXPECT_FALSE(pane->showLog().isEnabled()) << "the daemon never ran";

    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // refresh looks for it.
    std::ofstream(log) << "[2026-03-11T08:59:50Z] started\n";
    pane->refresh();
    ASSERT_TRUE(pane->showLog().isEnabled());
    const std::string notRoots = "The helper log at " + log + " is not root's.";
    // The button is enabled because the file exists; who owns it is judged at the click. A file
    // that is not root's is refused before the opener is called.
    if (::geteuid() != 0) {
        // The log this test wrote is its own user's, which is not the daemon's log either.
        click(pane->showLog());
        EXPECT_TRUE(opened.empty()) << "handed to the desktop";
        EXPECT_EQ(pane->diagnosticsStatus().status().toStdString(), notRoots);
        GTEST_SKIP() << "opening the helper log needs a log of root's, which only root can make";
    }
    click(pane->showLog());
    // Stops the test if nothing was opened, as the next line reads the first entry.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toStdString(), log);
    // The opener was called but returned false, so the user is told that the log could not be
    // opened.
    EXPECT_EQ(pane->diagnosticsStatus().status().toStdString(), "Could not open " + log + ".");
    EXPECT_TRUE(pane->statusNote().status().isEmpty());

    // Opened by the desktop: nothing more to say.
    opens = true;
    click(pane->showLog());
    EXPECT_EQ(opened.size(), 2u);
    // Success clears the failure message of the click before.
    EXPECT_TRUE(pane->diagnosticsStatus().status().isEmpty());

    // Another user's file at the path, put there before the daemon first wrote, is not its log.
    ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0);
    // No refresh comes between the change of owner and this click, so the owner has to be looked
    // at anew on each click. The count stays at 2 because the opener is not reached.
    click(pane->showLog());
    EXPECT_EQ(opened.size(), 2u) << "handed to the desktop";
    EXPECT_EQ(pane->diagnosticsStatus().status().toStdString(), notRoots);
}

}  // namespace
}  // namespace halvex::test
