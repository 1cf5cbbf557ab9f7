#include <gtest/gtest.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

#include "EventLoopWait.h"
#include "HalvexUI/Views/PillButton.h"

namespace halvex {
namespace {

// In a dialog every push button answers Return once it has the focus, and the default
// one wherever the focus is; a destructive pill does neither, whichever way it became one.
TEST(PillButtonKeys, ReturnInADialogNeverPressesADestructiveButton) {
    QDialog dialog;
    auto* field = new QLineEdit(&dialog);
    auto* keep = new PillButton(QStringLiteral("Keep"), PillButton::Role::bordered, &dialog);
    auto* remove = new PillButton(QStringLiteral("Remove"), PillButton::Role::destructive, &dialog);
    auto* turned = new PillButton(QStringLiteral("Stop"), PillButton::Role::bordered, &dialog);
    turned->setRole(PillButton::Role::destructive);
    auto* line = new QHBoxLayout(&dialog);
    for (QWidget* widget : std::initializer_list<QWidget*>{field, keep, remove, turned})
        line->addWidget(widget);
    int pressed = 0;
    for (PillButton* button : {remove, turned}) {
        EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
        EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
        QObject::connect(button, &QPushButton::clicked, [&pressed] { ++pressed; });
    }
    EXPECT_TRUE(keep->autoDefault()) << "other pills keep the dialog's keys";
    dialog.show();
    processPostedEvents();

    for (QWidget* focus : std::initializer_list<QWidget*>{field, remove, turned}) {
        focus->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focus, Qt::Key_Return);
        QTest::keyClick(focus, Qt::Key_Enter);
    }
    EXPECT_EQ(pressed, 0);
    // Space still presses the one that has the focus, as a user who chose it by Tab expects.
    QTest::keyClick(remove, Qt::Key_Space);
    EXPECT_EQ(pressed, 1);
}

}  // namespace
}  // namespace halvex
