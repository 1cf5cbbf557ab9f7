/*
 * Checks the alert presenter against real QMessageBox windows, with Qt's plain look and with the
 * application's own. present opens a box and returns; the answer, a button index and the check box
 * state, arrives later through the event loop, so tests pump events before reading it. Text from
 * outside must be shown literally in labels, buttons and the check box. A presenter that goes away
 * takes its open boxes with it and leaves their callbacks uncalled.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "EventLoopWait.h"
#include "HalvexUI/Views/AlertLook.h"
#include "HalvexUI/Views/PillButton.h"
#include "Platform/Qt/QtAlertPresenter.h"

namespace halvex {
namespace {

/// Outside text as it may reach an alert: markup, a link and a shortcut mark.
const std::string markup = R"(<b>bold</b> <a href="file:///etc/passwd">open</a> &amp; <img src="x">)";

// Compares the exact text a button holds, so for Qt's own buttons the title must be given with '&'
// already doubled. Returns null when no title matches or the match is not a QPushButton.
QPushButton* buttonTitled(QMessageBox& box, const QString& title) {
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == title) return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

TEST(QtAlertPresenterTest, EveryPartOfAnAlertIsPlainText) {
    QtAlertPresenter alerts;
    // The markup goes into the title, the details, a button and the check box, so each of them is
    // tested with the same hostile-looking text. The empty callback is fine here because no button
    // is pressed.
    alerts.present(Alert{markup, "Path: " + markup, {"Save & Go " + markup, "Later"}, "Tick & " + markup},
                   {});
    ASSERT_EQ(alerts.openBoxes().size(), 1u);
    QMessageBox& box = *alerts.openBoxes()[0];
    box.grab();  // laid out and drawn, as shown

    std::vector<QString> texts;
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;  // the icon
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        EXPECT_FALSE(label->openExternalLinks()) << label->objectName().toStdString();
        EXPECT_FALSE(label->textInteractionFlags() & Qt::LinksAccessibleByMouse);
        texts.push_back(label->text());
    }
    // Comparing the whole list also shows that no further label carries text and that the markup
    // arrives unchanged.
    EXPECT_EQ(texts, (std::vector<QString>{QString::fromStdString(markup),
                                           QString::fromStdString("Path: " + markup)}));
    // Buttons and the check box show their '&' as itself, not as a shortcut mark.
    const auto escaped = [](const std::string& text) {
        return QString::fromStdString(text).replace("&", "&&");
    };
    EXPECT_NE(buttonTitled(box, escaped("Save & Go " + markup)), nullptr);
    ASSERT_NE(box.checkBox(), nullptr);
    EXPECT_EQ(box.checkBox()->text(), escaped("Tick & " + markup));
}

TEST(QtAlertPresenterTest, TheApplicationsLookGivesTheIconABoldTitleAndPillButtons) {
    QtAlertPresenter alerts(alertLook());
    std::vector<AlertAnswer> answers;
    alerts.present(Alert{"Move & relaunch?", "Details", {"Move & Relaunch", "Not Now"}, ""},
                   [&answers](AlertAnswer answer) { answers.push_back(answer); });
    ASSERT_EQ(alerts.openBoxes().size(), 1u);
    QMessageBox& box = *alerts.openBoxes()[0];
    box.grab();
    EXPECT_FALSE(box.iconPixmap().isNull());
    // This is the object name Qt gives the label with a message box's main text.
    const auto* title = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    const QList<QAbstractButton*> buttons = box.buttons();
    ASSERT_EQ(buttons.size(), 2);
    std::vector<std::pair<QString, PillButton::Role>> looks;
    for (QAbstractButton* button : buttons) {
        const auto* pill = qobject_cast<PillButton*>(button);
        ASSERT_NE(pill, nullptr) << button->text().toStdString() << " is Qt's own push button";
        looks.emplace_back(pill->text(), pill->role());
    }
    // The order of QMessageBox::buttons need not follow the order of the titles, so the pairs are
    // sorted by title before comparing.
    std::sort(looks.begin(), looks.end());
    // The pills draw their titles as they are: '&' needs no doubling.
    EXPECT_EQ(looks, (std::vector<std::pair<QString, PillButton::Role>>{
                         {QStringLiteral("Move & Relaunch"), PillButton::Role::prominent},
                         {QStringLiteral("Not Now"), PillButton::Role::bordered}}));
    EXPECT_EQ(box.defaultButton(), buttonTitled(box, QStringLiteral("Move & Relaunch")));
    buttonTitled(box, QStringLiteral("Not Now"))->click();
    // The callback is delivered by the event loop, so the test waits for it instead of reading the
    // answer right after the click.
    ASSERT_TRUE(processEventsUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0], (AlertAnswer{1, false}));
}

TEST(QtAlertPresenterTest, PresentReturnsAtOnceAndTheAnswerComesFromTheLoop) {
    QtAlertPresenter alerts;
    std::vector<AlertAnswer> answers;
    const auto record = [&answers](AlertAnswer answer) { answers.push_back(answer); };
    alerts.present(Alert{"First", "", {"Open System Settings", "Not Now"}, "Don't ask again"}, record);
    alerts.present(Alert{"Second", "", {"Update Helper", "Later"}, ""}, record);
    // Both boxes are open together and neither callback has run, so the second present did not
    // wait for the first alert to be answered.
    ASSERT_EQ(alerts.openBoxes().size(), 2u);
    EXPECT_TRUE(answers.empty());

    QMessageBox* first = alerts.openBoxes()[0];
    QMessageBox* second = alerts.openBoxes()[1];
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(first->defaultButton(), buttonTitled(*first, "Open System Settings"));
    // The tick is set before the button is pressed, because the answer reports the check box along
    // with the button: index 1 and true.
    first->checkBox()->setChecked(true);
    buttonTitled(*first, "Not Now")->click();
    // Closed without a button: the last one, the way out.
    second->close();
    // Waits for the boxes to leave the open list too, not just for the answers, so the presenter
    // has let go of both.
    ASSERT_TRUE(processEventsUntil([&] { return answers.size() == 2 && alerts.openBoxes().empty(); }));
    EXPECT_EQ(answers[0], (AlertAnswer{1, true}));
    EXPECT_EQ(answers[1], (AlertAnswer{1, false}));
}

TEST(QtAlertPresenterTest, AlertsOpenWhenThePresenterGoesAreClosedWithoutAnAnswer) {
    std::optional<AlertAnswer> answer;
    // A QPointer turns null when its object is deleted, so it can be asked about the box after the
    // presenter is gone.
    QPointer<QMessageBox> box;
    {
        QtAlertPresenter alerts;
        alerts.present(Alert{"Open", "", {"OK"}, ""}, [&answer](AlertAnswer a) { answer = a; });
        box = alerts.openBoxes().at(0);
    }
    // Runs what the destructor may have left to the loop, such as a deferred deletion or a late
    // callback, before checking that the box is gone and no answer came.
    processPostedEvents();
    EXPECT_TRUE(box.isNull());
    EXPECT_EQ(answer, std::nullopt);
}

}  // namespace
}  // namespace halvex
