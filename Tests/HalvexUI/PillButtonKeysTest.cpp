#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <map>

#include "EventLoopWait.h"
#include "HalvexUI/Views/PillButton.h"

namespace halvex {
namespace {

// A destructive pill is never a dialog's default: Return wherever else the focus is never
// presses it, whichever way it became one. With the focus on it, Return presses it as Space
// does, once, as the key the user chose it for by Tab.
TEST(PillButtonKeys, ReturnPressesADestructiveButtonOnlyWhenItHasTheFocus) {
    QDialog dialog;
    auto* field = new QLineEdit(&dialog);
    auto* keep = new PillButton(QStringLiteral("Keep"), PillButton::Role::bordered, &dialog);
    auto* remove = new PillButton(QStringLiteral("Remove"), PillButton::Role::destructive, &dialog);
    auto* turned = new PillButton(QStringLiteral("Stop"), PillButton::Role::bordered, &dialog);
    turned->setRole(PillButton::Role::destructive);
    auto* line = new QHBoxLayout(&dialog);
    for (QWidget* widget : std::initializer_list<QWidget*>{field, keep, remove, turned})
        line->addWidget(widget);
    std::map<QAbstractButton*, int> pressed;
    for (PillButton* button : {keep, remove, turned}) {
        QObject::connect(button, &QPushButton::clicked, [&pressed, button] { ++pressed[button]; });
    }
    for (PillButton* button : {remove, turned}) {
        EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
        EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
    }
    EXPECT_TRUE(keep->autoDefault()) << "other pills keep the dialog's keys";
    dialog.show();
    processPostedEvents();

    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter);
    EXPECT_EQ(pressed[remove] + pressed[turned], 0) << "Return in the field pressed a destructive button";
    for (PillButton* focus : {remove, turned}) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            pressed.clear();
            focus->setFocus(Qt::TabFocusReason);
            QTest::keyClick(focus, key);
            EXPECT_EQ(pressed[focus], 1) << focus->text().toStdString() << " by key " << key;
            EXPECT_EQ(pressed[keep], 0)
                << "the default button took the key from " << focus->text().toStdString();
        }
    }
}

}  // namespace
}  // namespace halvex
