#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "HalvexUI/Popover/ProgressSpinner.h"
#include "HalvexUI/Settings/Footnote.h"
#include "HalvexUI/Settings/FormSection.h"
#include "HalvexUI/Settings/HelperPane.h"
#include "SettingsPaneFixture.h"

namespace halvex::test {
namespace {

class HelperPaneTest : public SettingsPaneFixture {
protected:
    HelperPane* pane = open<HelperPane>();
};

TEST_F(HelperPaneTest, EachStateHasItsTitleSymbolAndAction) {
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
        EXPECT_EQ(pane->actionButton().isVisibleTo(&window), *c.action != '\0') << c.name;
        if (*c.action) {
            EXPECT_EQ(pane->actionButton().text().toStdString(), c.action) << c.name;
        }
        EXPECT_EQ(pane->spinner().isVisibleTo(&window), c.spinner) << c.name;
    }
    EXPECT_FALSE(pane->removeButton().isEnabled()) << "installing, and no files on disk";
}

TEST_F(HelperPaneTest, TheReportedStatusShowsInTheSubtitleAndItsSection) {
    EXPECT_EQ(pane->stateSubtitle().text().toStdString(), HelperState::connected().detail());
    EXPECT_FALSE(pane->statusSection().isVisibleTo(&window));
    hardware->engineSide.setHelperStatus(HelperStatus("2.0.1", 412, true, false, false, std::nullopt,
                                                      "firmwareLimit", Date{}, std::nullopt, 2));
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
    model().lastInstallFailure.set(std::string("The helper did not start."));
    model().statusMessage.set(std::string("Collecting diagnostics…"));
    sync();
    EXPECT_TRUE(pane->supportBlock().isVisibleTo(&window));
    EXPECT_EQ(pane->statusNote().text().toStdString(), "Collecting diagnostics…");
}

}  // namespace
}  // namespace halvex::test
