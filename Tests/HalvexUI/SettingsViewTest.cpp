#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <memory>

#include "Halvex/App/UrlHandler.h"
#include "Halvex/App/WindowActions.h"
#include "Halvex/Model/AppNotifications.h"
#include "HalvexUI/Popover/ProgressSpinner.h"
#include "HalvexUI/Settings/ChargingPane.h"
#include "HalvexUI/Settings/Footnote.h"
#include "HalvexUI/Settings/GeneralPane.h"
#include "HalvexUI/Settings/HelperRequiredRow.h"
#include "HalvexUI/Settings/PaneHeader.h"
#include "HalvexUI/Settings/SettingsPaneInfo.h"
#include "HalvexUI/Settings/SettingsView.h"
#include "HalvexUI/Settings/StepperRow.h"
#include "SettingsPaneFixture.h"

namespace halvex::test {
namespace {

/// The status item's window actions, of which a settings link needs only the opening.
class OpeningWindows final : public WindowActions {
public:
    int opened = 0;
    void show(PopoverRoute) override {}
    void openSettings() override { ++opened; }
    void openSetup(std::optional<bool>) override {}
    void restartTour() override {}
};

class SettingsViewTest : public SettingsPaneFixture {
protected:
    SettingsView* openView(std::optional<SettingsPane> initial) {
        auto* view = new SettingsView(model(), *notifications, initial);
        view->resize(880, 640);
        view->show();
        sync();
        return view;
    }

    std::vector<std::string> sidebarTexts(const SettingsView& view) const {
        std::vector<std::string> texts;
        for (int i = 0; i < view.sidebar().count(); ++i)
            texts.push_back(view.sidebar().item(i)->text().toStdString());
        return texts;
    }

    std::shared_ptr<NotificationCenter> notifications = std::make_shared<NotificationCenter>(mainQueue);
};

TEST_F(SettingsViewTest, TheSidebarListsThePanesInThreeSectionsWithinItsWidths) {
    std::unique_ptr<SettingsView> view(openView(SettingsPane::charging));
    EXPECT_EQ(sidebarTexts(*view),
              (std::vector<std::string>{"General", "Charging", "Charge Limit", "Heat Pause", "Discharge",
                                        "Calibration", "Schedule", "System", "Power & Sleep", "Energy Rules",
                                        "Helper", "About"}));
    EXPECT_FALSE(view->sidebar().item(1)->flags() & Qt::ItemIsSelectable) << "a section header";
    EXPECT_EQ(view->sidebarColumn().minimumWidth(), 190);
    EXPECT_EQ(view->sidebarColumn().maximumWidth(), 240);
    EXPECT_GE(view->sidebarColumn().width(), 190);
    EXPECT_LE(view->sidebarColumn().width(), 240);
    EXPECT_EQ(paneInfo(SettingsPane::energy).summary.toStdString(),
              "Keep demanding apps from draining the battery.");
    EXPECT_EQ(view->minimumSize(), QSize(780, 560));
    EXPECT_TRUE(view->versionLine().text().startsWith(QStringLiteral("Version ")));
}

TEST_F(SettingsViewTest, OnlyASettingsPaneNotificationSelectsAndEachSelectionBuildsThePaneAnew) {
    std::unique_ptr<SettingsView> view(openView(SettingsPane::charging));
    EXPECT_TRUE(qobject_cast<ChargingPane*>(view->paneView()));
    QPointer<QWidget> first = view->paneView();

    notifications->post(kSelectSettingsPaneNotification, SettingsPane::power);
    sync();
    EXPECT_EQ(view->pane(), SettingsPane::power);
    EXPECT_EQ(view->detailTitle().text().toStdString(), "Power & Sleep");
    EXPECT_EQ(view->sidebar().selectedItems().front()->text().toStdString(), "Power & Sleep");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the old pane is discarded";

    for (const std::any& other : {std::any(), std::any(std::string("general")), std::any(3)}) {
        notifications->post(kSelectSettingsPaneNotification, other);
        sync();
        EXPECT_EQ(view->pane(), SettingsPane::power);
    }
    notifications->post(kSelectSettingsPaneNotification, SettingsPane::general);
    sync();
    EXPECT_TRUE(qobject_cast<GeneralPane*>(view->paneView()));
    EXPECT_EQ(view->findChild<PaneHeader*>()->title().text().toStdString(), "General");
}

TEST_F(SettingsViewTest, ASettingsLinkSelectsItsPaneAndAWordThatIsNoPaneSelectsNothingNew) {
    std::unique_ptr<SettingsView> view(openView(SettingsPane::heat));
    OpeningWindows windows;
    UrlHandler handler(*notifications);
    handler.setTargets(nullptr, &windows);
    handler.handle("halvex://settings/power");
    sync();
    EXPECT_EQ(view->pane(), SettingsPane::power);
    handler.handle("halvex://settings/Power");
    handler.handle("halvex://settings/battery");
    sync();
    EXPECT_EQ(view->pane(), SettingsPane::power);
    EXPECT_EQ(windows.opened, 3);
}

TEST_F(SettingsViewTest, WithNothingSelectedTheChargeLimitPaneShowsAndNoRowIsHighlighted) {
    std::unique_ptr<SettingsView> view(openView(SettingsPane::heat));
    view->sidebar().clearSelection();
    sync();
    EXPECT_EQ(view->pane(), std::nullopt);
    EXPECT_EQ(view->shownPane(), SettingsPane::charging);
    EXPECT_EQ(view->detailTitle().text().toStdString(), "Charge Limit");
    EXPECT_TRUE(qobject_cast<ChargingPane*>(view->paneView()));
    EXPECT_TRUE(view->sidebar().selectedItems().isEmpty());

    std::unique_ptr<SettingsView> unselected(openView(std::nullopt));
    EXPECT_TRUE(unselected->sidebar().selectedItems().isEmpty());
    EXPECT_EQ(unselected->detailTitle().text().toStdString(), "Charge Limit");
}

TEST_F(SettingsViewTest, ShowingTheWindowRefreshesTheDiagnostics) {
    ASSERT_TRUE(model().diagnostics.get().empty());
    std::unique_ptr<SettingsView> view(openView(SettingsPane::helper));
    EXPECT_FALSE(model().diagnostics.get().empty());
}

TEST_F(SettingsViewTest, TheHelperRowOffersTheOneFixForEachState) {
    HelperRequiredRow* row = host(new HelperRequiredRow(model(), QStringLiteral("Needs the helper.")));
    const struct {
        const char* state;
        std::function<void()> arrange;
        const char* button;  // empty: no button
        bool spinner;
    } cases[] = {
        {"connected", [] {}, "", false},
        {"not installed",
         [&] {
             hardware->engineSide.setHelperAvailable(false);
             hardware->setFilesInstalled(false);
             tickOnce();
         },
         "Install Helper…", false},
        {"needs approval", [&] { model().helperNeedsApproval.set(true); }, "Open System Settings…", false},
        {"installing", [&] { model().installingHelper.set(true); }, "", true},
    };
    for (const auto& c : cases) {
        c.arrange();
        sync();
        EXPECT_EQ(row->button().isVisibleTo(&window), *c.button != '\0') << c.state;
        if (*c.button) {
            EXPECT_EQ(row->button().text().toStdString(), c.button) << c.state;
        }
        EXPECT_EQ(row->spinner().isVisibleTo(&window), c.spinner) << c.state;
    }
}

TEST_F(SettingsViewTest, AStepperWritesOneStepInsideItsRangeAndARangeIsNeverEmpty) {
    int value = 20;
    std::vector<int> writes;
    auto* row = host(new StepperRow(QStringLiteral("Resume charging at"),
                                    SettingBinding<int>{[&] { return value; },
                                                        [&](int v) {
                                                            writes.push_back(v);
                                                            value = v;
                                                        }},
                                    20, 21, 1));
    row->refresh(QStringLiteral("20%"), 20, 19);
    EXPECT_EQ(row->highest(), 20) << "an upper end below the lower one is raised to it";
    EXPECT_FALSE(row->upButton().isEnabled());
    EXPECT_FALSE(row->downButton().isEnabled());
    row->stepBy(1);
    row->stepBy(-1);
    EXPECT_TRUE(writes.empty());

    row->refresh(QStringLiteral("as given"), 5, 50);
    EXPECT_EQ(row->valueLabel().text().toStdString(), "as given") << "the caller's text, unchanged";
    value = 48;
    row->refresh(QStringLiteral("48%"), 5, 50);
    click(row->upButton());
    EXPECT_EQ(writes, std::vector<int>{49});
}

TEST_F(SettingsViewTest, ALongFootnoteWrapsOntoSeveralLines) {
    auto* note = host(new Footnote(QStringLiteral(
        "After reaching the limit, the Mac runs on wall power and lets the battery drift down before "
        "charging "
        "again, instead of topping off constantly. On this Mac the firmware manages the recharge point.")));
    window.setFixedWidth(240);
    sync();
    EXPECT_TRUE(note->wordWrap());
    EXPECT_GT(note->height(), 3 * note->fontMetrics().height());
    EXPECT_EQ(note->textFormat(), Qt::PlainText);
}

}  // namespace
}  // namespace halvex::test
