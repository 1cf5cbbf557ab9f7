/*
 * Checks the settings window from outside: views are built on the fixture's model, driven through
 * notifications, links, clicks and keys, and read back through their accessors, the accessibility
 * tree and grabbed pixels. Two kinds of subject appear: a whole settings view or window standing
 * on its own, and single rows or notes hosted in the fixture's window. Changes travel through the
 * model or the shared notification centre, so a test acts, calls sync() to let the queued work
 * run, and only then looks. Tests that depend on keyboard focus first wait until their window is
 * active.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "Halvex/App/UrlHandler.h"
#include "Halvex/App/WindowActions.h"
#include "Halvex/Model/AppNotifications.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Popover/ProgressSpinner.h"
#include "HalvexUI/Settings/ChargingPane.h"
#include "HalvexUI/Settings/Footnote.h"
#include "HalvexUI/Settings/GeneralPane.h"
#include "HalvexUI/Settings/HelperPane.h"
#include "HalvexUI/Settings/HelperRequiredRow.h"
#include "HalvexUI/Settings/PaneHeader.h"
#include "HalvexUI/Settings/SettingsPaneInfo.h"
#include "HalvexUI/Settings/SettingsView.h"
#include "HalvexUI/Settings/StepperRow.h"
#include "HalvexUI/Windows/SettingsWindow.h"
#include "SettingsPaneFixture.h"

namespace halvex::test {
namespace {

/// The status item's window actions, of which a settings link needs only the opening.
class OpeningWindows final : public WindowActions {
public:
    // Counts openings and not panes selected, so a link whose word names no pane still shows up
    // here.
    int opened = 0;
    void show(PopoverRoute) override {}
    void openSettings() override { ++opened; }
    void openSetup(std::optional<bool>) override {}
    void restartTour() override {}
};

// Adds a notification centre and a view opened on it to the pane fixture. The view is a top-level
// widget of its own and is not placed in the fixture's `window`, which the tests of single rows
// use instead.
class SettingsViewTest : public SettingsPaneFixture {
protected:
    // Builds and shows a view at a fixed size, then syncs, so what showing it sets off has run
    // before the caller looks. The caller owns the result and puts it in a unique_ptr;
    // `std::nullopt` opens it with no row selected.
    SettingsView* openView(std::optional<SettingsPane> initial) {
        auto* view = new SettingsView(model(), *notifications, initial);
        view->resize(880, 640);
        view->show();
        sync();
        return view;
    }

    // Reads the rows from top to bottom, section headers included, since those are items of the
    // same list. An index into the result is therefore also a row number of the sidebar.
    std::vector<std::string> sidebarTexts(const SettingsView& view) const {
        std::vector<std::string> texts;
        for (int i = 0; i < view.sidebar().count(); ++i)
            texts.push_back(view.sidebar().item(i)->text().toStdString());
        return texts;
    }

    // Shared by the views and the link handler of a test. A post is followed by sync() before the
    // view is examined, as the centre works on the main queue.
    std::shared_ptr<NotificationCenter> notifications = std::make_shared<NotificationCenter>(mainQueue);
};

TEST_F(SettingsViewTest, TheSidebarListsThePanesInThreeSectionsWithinItsWidths) {
    std::unique_ptr<SettingsView> view(openView(SettingsPane::charging));
    // Twelve rows: ten panes and two headers, "Charging" and "System". General stands above the
    // first header as a section without a title, which makes three sections.
    EXPECT_EQ(sidebarTexts(*view),
              (std::vector<std::string>{"General", "Charging", "Charge Limit", "Heat Pause", "Discharge",
                                        "Calibration", "Schedule", "System", "Power & Sleep", "Energy Rules",
                                        "Helper", "About"}));
    // Row 1 is the "Charging" header, between General at 0 and Charge Limit at 2.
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

TEST_F(SettingsViewTest, TheSidebarIsReadAsHeadingsOverTheRowsToChoose) {
    std::unique_ptr<SettingsView> view(openView(SettingsPane::heat));
    QListWidget& sidebar = view->sidebar();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&sidebar);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    // Headers count as children too, so child i of the accessible list and item i of the sidebar
    // are the same row; the loop relies on that when it compares names.
    ASSERT_EQ(list->childCount(), sidebar.count());
    std::vector<std::string> headings;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* row = list->child(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(list->indexOfChild(row), i);
        EXPECT_EQ(row->parent(), list);
        EXPECT_EQ(row->text(QAccessible::Name), sidebar.item(i)->text());
        const bool heading = row->role() == QAccessible::Heading;
        if (heading) headings.push_back(row->text(QAccessible::Name).toStdString());
        // Allows two roles only: with any third role the left side is false and the right side
        // true, and the comparison fails.
        EXPECT_EQ(heading, row->role() != QAccessible::ListItem);
        // Only a row to choose is chosen, and only the chosen one says so.
        EXPECT_EQ(row->state().selectable, !heading);
        // Compared by name, so exactly the row of the pane the view was opened on has to report
        // itself selected, and a heading has to report that it is not.
        EXPECT_EQ(row->state().selected, row->text(QAccessible::Name) == QStringLiteral("Heat Pause"));
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"Charging", "System"}));

    // The focus in the list is on its current row, which a reader announces.
    view->activateWindow();
    // A widget gets keyboard focus only in an active window, so without this wait the focus checks
    // below would depend on timing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    sidebar.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sidebar.hasFocus(); }));
    QAccessibleInterface* current = list->focusChild();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(QAccessible::Name), QStringLiteral("Heat Pause"));
    EXPECT_TRUE(current->state().focused);
}

TEST_F(SettingsViewTest, OnlyASettingsPaneNotificationSelectsAndEachSelectionBuildsThePaneAnew) {
    std::unique_ptr<SettingsView> view(openView(SettingsPane::charging));
    EXPECT_TRUE(qobject_cast<ChargingPane*>(view->paneView()));
    // A QPointer turns null when its object is destroyed, which lets the test see the old pane go
    // without touching freed memory.
    QPointer<QWidget> first = view->paneView();

    notifications->post(kSelectSettingsPaneNotification, SettingsPane::power);
    sync();
    EXPECT_EQ(view->pane(), SettingsPane::power);
    EXPECT_EQ(view->detailTitle().text().toStdString(), "Power & Sleep");
    EXPECT_EQ(view->sidebar().selectedItems().front()->text().toStdString(), "Power & Sleep");
    // An object given to deleteLater() lives until its DeferredDelete event is delivered.
    // Delivering those events here makes the check on `first` independent of when an event loop
    // would do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the old pane is discarded";

    // The payload has to hold a SettingsPane itself: nothing at all, a pane's name as a string and
    // a bare integer each leave Power & Sleep in place.
    for (const std::any& other : {std::any(), std::any(std::string("general")), std::any(3)}) {
        notifications->post(kSelectSettingsPaneNotification, other);
        sync();
        EXPECT_EQ(view->pane(), SettingsPane::power);
    }
    // A proper payload after the ignored ones shows that the view is still listening.
    notifications->post(kSelectSettingsPaneNotification, SettingsPane::general);
    sync();
    EXPECT_TRUE(qobject_cast<GeneralPane*>(view->paneView()));
    EXPECT_EQ(view->findChild<PaneHeader*>()->title().text().toStdString(), "General");
}

TEST_F(SettingsViewTest, ASettingsLinkSelectsItsPaneAndAWordThatIsNoPaneSelectsNothingNew) {
    std::unique_ptr<SettingsView> view(openView(SettingsPane::heat));
    OpeningWindows windows;
    UrlHandler handler(*notifications);
    // Only the window actions are given as a target; the pane itself is chosen through the
    // notification centre that the handler and the view share.
    handler.setTargets(nullptr, &windows);
    handler.handle("halvex://settings/power");
    sync();
    EXPECT_EQ(view->pane(), SettingsPane::power);
    handler.handle("halvex://settings/Power");
    handler.handle("halvex://settings/battery");
    sync();
    EXPECT_EQ(view->pane(), SettingsPane::power);
    // One opening for each of the three links, the two that left the pane unchanged included.
    EXPECT_EQ(windows.opened, 3);
}

TEST_F(SettingsViewTest, WithNothingSelectedTheChargeLimitPaneShowsAndNoRowIsHighlighted) {
    std::unique_ptr<SettingsView> view(openView(SettingsPane::heat));
    view->sidebar().clearSelection();
    sync();
    // `pane()` tells the selection and `shownPane()` what the detail side displays. They differ
    // only while nothing is selected: the first is then empty and the second falls back to the
    // charge limit.
    EXPECT_EQ(view->pane(), std::nullopt);
    EXPECT_EQ(view->shownPane(), SettingsPane::charging);
    EXPECT_EQ(view->detailTitle().text().toStdString(), "Charge Limit");
    EXPECT_TRUE(qobject_cast<ChargingPane*>(view->paneView()));
    EXPECT_TRUE(view->sidebar().selectedItems().isEmpty());

    // The same fallback without a selection ever having been made, as opposed to one that was
    // cleared.
    std::unique_ptr<SettingsView> unselected(openView(std::nullopt));
    EXPECT_TRUE(unselected->sidebar().selectedItems().isEmpty());
    EXPECT_EQ(unselected->detailTitle().text().toStdString(), "Charge Limit");
}

TEST_F(SettingsViewTest, TheSelectedRowIsAFaintRoundedFillAndKeepsItsTileColours) {
    std::unique_ptr<SettingsView> view(openView(SettingsPane::charging));
    QListWidget& list = view->sidebar();
    // The viewport is grabbed and not the whole list, because visualItemRect() gives viewport
    // coordinates; a row's rectangle can then be used directly to pick pixels from the image.
    const QImage shown = list.viewport()->grab().toImage();
    const auto rowOf = [&list](const QString& title) {
        return list.visualItemRect(list.findItems(title, Qt::MatchExactly).front());
    };
    const QRect selected = rowOf(QStringLiteral("Charge Limit"));
    const QRect other = rowOf(QStringLiteral("Heat Pause"));
    // Inside each tile, left of its symbol: the pane's own tint, selected or not.
    const auto tileColour = [&shown](const QRect& row) {
        return shown.pixelColor(row.left() + 19, row.center().y());
    };
    // Adds up the differences of the three channels, leaving room for small rendering differences:
    // 8, 8 and 7 make 23 and pass, 8, 8 and 8 make 24 and fail.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <
               24;
    };
    EXPECT_TRUE(near(tileColour(selected), Palette::green())) << tileColour(selected).name().toStdString();
    EXPECT_TRUE(near(tileColour(other), Palette::orange())) << tileColour(other).name().toStdString();
    // The selection sits inside the row's ends, not from edge to edge; it is a faint grey, no
    // highlight colour.
    const QColor edge = shown.pixelColor(selected.left() + 2, selected.center().y());
    const QColor fill = shown.pixelColor(selected.left() + 12, selected.center().y());
    // Two pixels in, the selected row looks like an unselected one; twelve pixels in, the fill has
    // begun. A fill running from edge to edge would fail the first check, a missing one the
    // second.
    EXPECT_EQ(edge, shown.pixelColor(other.left() + 2, other.center().y()));
    EXPECT_NE(fill, edge);
    // Red and blue nearly equal rules out a blue or orange highlight while allowing a slight tint.
    EXPECT_LE(std::abs(fill.red() - fill.blue()), 3) << fill.name().toStdString();
}

TEST_F(SettingsViewTest, ShowingTheWindowRefreshesTheDiagnostics) {
    // Has to hold before the view is opened, or the check after it would prove nothing.
    ASSERT_TRUE(model().diagnostics.get().empty());
    std::unique_ptr<SettingsView> view(openView(SettingsPane::helper));
    EXPECT_FALSE(model().diagnostics.get().empty());
}

// The cases run in order on one row and none undoes the one before, so each state is laid over the
// earlier ones. Waiting for approval thus wins over a helper that is not installed, and an
// installation under way replaces the button with the spinner.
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
        // isVisibleTo() asks whether the button would show if the window did, so the answer
        // doesn't depend on the window being on screen. The label is compared only where a button
        // is expected.
        EXPECT_EQ(row->button().isVisibleTo(&window), *c.button != '\0') << c.state;
        if (*c.button) {
            EXPECT_EQ(row->button().text().toStdString(), c.button) << c.state;
        }
        EXPECT_EQ(row->spinner().isVisibleTo(&window), c.spinner) << c.state;
    }
}

TEST_F(SettingsViewTest, AnActionInTheHelperPaneKeepsThePaneWhereItWasScrolled) {
    std::unique_ptr<SettingsView> view(openView(SettingsPane::helper));
    // Enough SMC rows that the pane is taller than the window.
    model().keyReports.set(
        std::vector<SMCKeyReport>(30, SMCKeyReport{"BCLM", true, "ui8", 1, "80", std::nullopt}));
    // 560 is the view's minimum height, which leaves the pane the most to scroll.
    view->resize(880, 560);
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    sync();
    auto* pane = qobject_cast<HelperPane*>(view->paneView());
    ASSERT_NE(pane, nullptr);
    QScrollBar& bar = *view->detailScroll().verticalScrollBar();
    // The maximum is the part of the pane that doesn't fit. It must be well above the 40 set
    // below, as a scroll bar cuts a larger value down to its maximum.
    ASSERT_GT(bar.maximum(), 200) << "the pane is taller than the window";
    // What the model shows after each action: the clicked button hidden or disabled. A button
    // that held the focus would then hand it on to the next one down the pane, which the
    // scroll area brings into view, scrolling the state row away.
    const struct {
        const char* name;
        QAbstractButton& button;
        std::function<void()> before;
        std::function<void()> after;
    } actions[] = {
        {"Install Helper…", pane->actionButton(),
         [&] {
             hardware->engineSide.setHelperAvailable(false);
             hardware->setFilesInstalled(false);
             tickOnce();
         },
         [&] {
             model().lastInstallFailure.set(std::nullopt);
             model().installingHelper.set(true);
         }},
        {"Remove…", pane->removeButton(),
         [&] {
             model().installingHelper.set(false);
             model().helperFilesInstalled.set(true);
         },
         [&] {
             model().lastInstallFailure.set(std::nullopt);
             model().helperFilesInstalled.set(false);
         }},
    };
    // Both actions use the same pane and the same buttons, so the second one's `before` first
    // takes back the installing state left by the first.
    for (const auto& action : actions) {
        action.before();
        sync();
        ASSERT_TRUE(action.button.isVisible() && action.button.isEnabled()) << action.name;
        bar.setValue(40);
        // A real mouse press and release, unlike click(), goes through the widget's event
        // handling, where a click can also move the focus.
        QTest::mouseClick(&action.button, Qt::LeftButton);
        sync();
        // Sets the outcome on the model by hand, so the button's change doesn't hang on how an
        // installation or a removal would go.
        action.after();
        sync();
        // Either hidden or disabled will do, since both make a button give up the focus.
        EXPECT_FALSE(action.button.isVisible() && action.button.isEnabled()) << action.name;
        EXPECT_EQ(bar.value(), 40) << action.name;
    }
}

TEST_F(SettingsViewTest, CtrlWAndEscapeCloseTheSettingsWindow) {
    for (const QKeyCombination key :
         {QKeyCombination(Qt::ControlModifier, Qt::Key_W), QKeyCombination(Qt::NoModifier, Qt::Key_Escape)}) {
        // A new window for each key, since the one before has been closed. It hides the fixture's
        // own `window` inside the loop.
        SettingsWindow window(model(), *notifications, SettingsPane::general);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        sync();
        // Wherever the focus is inside the window: here, on the sidebar.
        window.view().sidebar().setFocus();
        // The key goes to the focused widget and not to the window, so a sidebar that kept Ctrl+W
        // or Escape to itself would fail the test.
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
        EXPECT_FALSE(window.isVisible()) << QKeySequence(key).toString().toStdString();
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
                                    20, 21, 1, percentPage));
    // The ends 20 and 19 become the range 20 to 20. With the value at 20, a step up would give 21
    // and a step down 19, both outside, so neither is written.
    row->refresh(QStringLiteral("20%"), 20, 19);
    EXPECT_EQ(row->highest(), 20) << "an upper end below the lower one is raised to it";
    EXPECT_FALSE(row->stepper().canRise());
    EXPECT_FALSE(row->stepper().canFall());
    row->stepBy(1);
    row->stepBy(-1);
    EXPECT_TRUE(writes.empty());

    row->refresh(QStringLiteral("as given"), 5, 50);
    EXPECT_EQ(row->valueLabel().text().toStdString(), "as given") << "the caller's text, unchanged";
    value = 48;
    row->refresh(QStringLiteral("48%"), 5, 50);
    // Clicks the upper arrow itself: 48 plus the step of 1 is 49, inside 5 to 50, and is written
    // exactly once.
    step(*row, 1);
    EXPECT_EQ(writes, std::vector<int>{49});
}

TEST_F(SettingsViewTest, ALongFootnoteWrapsOntoSeveralLines) {
    auto* note = host(new Footnote(QStringLiteral(
        "After reaching the limit, the Mac runs on wall power and lets the battery drift down before "
        "charging "
        "again, instead of topping off constantly. On this Mac the firmware manages the recharge point.")));
    // Narrows the window from the fixture's 640 after the note is in it, so the note has to wrap
    // again and grow taller in a layout that already exists.
    window.setFixedWidth(240);
    sync();
    EXPECT_TRUE(note->wordWrap());
    EXPECT_GT(note->height(), 3 * note->fontMetrics().height());
    // As plain text, characters such as < or & in a note are shown as they are and not read as
    // markup.
    EXPECT_EQ(note->textFormat(), Qt::PlainText);
}

}  // namespace
}  // namespace halvex::test
