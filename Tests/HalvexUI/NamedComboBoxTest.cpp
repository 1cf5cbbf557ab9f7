// A named drop-down as a screen reader reads it: by its name, with the entry it shows found
// where a screen reader looks for it on this platform.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>

#include "HalvexUI/Views/NamedComboBox.h"

namespace halvex::test {
namespace {

TEST(NamedComboBox, IsReadByItsNameWithItsEntryInItsListAndAsItsText) {
    NamedComboBox box;
    box.addItems({QStringLiteral("Off"), QStringLiteral("On battery")});
    box.setAccessibleName(QStringLiteral("Turn on automatically"));
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::ComboBox);
    EXPECT_EQ(read->text(QAccessible::Name).toStdString(), "Turn on automatically");

    // The list of entries below it, as a plain drop-down has.
    ASSERT_EQ(read->childCount(), 1);
    QAccessibleInterface* list = read->child(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->object(), box.view());
    EXPECT_EQ(read->indexOfChild(list), 0);
    EXPECT_EQ(list->parent(), read);

    // The entry as text: the bus carries no value text.
    for (const char* entry : {"Off", "On battery"}) {
        box.setCurrentText(QString::fromUtf8(entry));
        QAccessibleTextInterface* text = read->textInterface();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(0, text->characterCount()).toStdString(), entry);
        EXPECT_EQ(text->text(0, -1).toStdString(), entry);
        EXPECT_EQ(read->text(QAccessible::Value).toStdString(), entry);
        EXPECT_EQ(read->text(QAccessible::Name).toStdString(), "Turn on automatically");
    }
}

// A closed drop-down shows its entry as a whole: read as selected text, which a screen
// reader speaks when it comes in.
TEST(NamedComboBox, ShowsItsEntryAsAWholeSelected) {
    NamedComboBox box;
    box.addItems({QStringLiteral("Off"), QStringLiteral("Whenever on battery")});
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(read, nullptr);
    for (const int index : {1, 0}) {
        box.setCurrentIndex(index);
        QAccessibleTextInterface* text = read->textInterface();
        ASSERT_NE(text, nullptr);
        ASSERT_EQ(text->selectionCount(), 1);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, int(box.currentText().size()));
    }
}

}  // namespace
}  // namespace halvex::test
