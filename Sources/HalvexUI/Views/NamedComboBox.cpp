#include "HalvexUI/Views/NamedComboBox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QMetaObject>
#include <QModelIndex>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "HalvexUI/Views/AccessibleFactory.h"

namespace halvex {
namespace {

/// The list keeps Qt's own structure, a list below the drop-down whose current row is
/// the entry. The bridge to the Linux accessibility bus carries neither the value text nor
/// a selection, so the entry is also the drop-down's read-only text, where screen readers
/// look for what a closed drop-down shows.
class NamedComboBoxInterface final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit NamedComboBoxInterface(NamedComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return entry();
        if (t == QAccessible::Name && box().accessibleName().isEmpty()) return entry();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(box().view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == box().view() ? 0 : -1;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == showMenuAction()) {
            box().showPopup();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    // The entry as text that cannot be edited, shown as a whole, as a closed drop-down
    // highlights it: a screen reader speaks a new entry that comes in selected, where it
    // takes other text that changes without a key that edits for noise.
    QString text(int startOffset, int endOffset) const override {
        const QString shown = entry();
        const int start = std::clamp(startOffset, 0, int(shown.size()));
        const int end = endOffset < 0 ? int(shown.size()) : std::clamp(endOffset, start, int(shown.size()));
        return shown.mid(start, end - start);
    }
    int characterCount() const override { return int(entry().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void selection(int index, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = index == 0 ? characterCount() : 0;
    }
    int selectionCount() const override { return characterCount() > 0 ? 1 : 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    NamedComboBox& box() const { return *static_cast<NamedComboBox*>(widget()); }
    QString entry() const { return box().currentText(); }
};

QAccessibleInterface* namedComboBoxFactory(const QString&, QObject* object) {
    auto* box = qobject_cast<NamedComboBox*>(object);
    return box ? new NamedComboBoxInterface(box) : nullptr;
}

}  // namespace

NamedComboBox::NamedComboBox(QWidget* parent) : QComboBox(parent) {
    installAccessibleFactoryOnce(namedComboBoxFactory);
    connect(this, &QComboBox::currentTextChanged, this, [this] { announceEntry(); });
}

void NamedComboBox::showPopup() {
    QComboBox::showPopup();
    // Qt tells of the open list as it takes the keys, and of an entry only as the keys move
    // to another: a reader says "list" and not the entry it opened on. The entry follows the
    // list's own telling, which comes as the popup takes the keys.
    QMetaObject::invokeMethod(this, &NamedComboBox::announceCurrentEntry, Qt::QueuedConnection);
}

void NamedComboBox::announceCurrentEntry() {
    QAbstractItemView* list = view();
    if (!list || !list->isVisible() || !QAccessible::isActive()) return;
    const QModelIndex current = list->currentIndex();
    if (!current.isValid()) return;
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(list);
    QAccessibleTableInterface* table = element ? element->tableInterface() : nullptr;
    QAccessibleInterface* cell = table ? table->cellAt(current.row(), current.column()) : nullptr;
    const int child = cell ? element->indexOfChild(cell) : -1;
    if (child < 0) return;
    QAccessibleEvent focus(list, QAccessible::Focus);
    focus.setChild(child);
    QAccessible::updateAccessibility(&focus);
}

void NamedComboBox::announceEntry() {
    const QString shown = currentText();
    if (shown == announced_) return;
    const QString old = std::exchange(announced_, shown);
    // The new entry first, then the old one's removal from behind it. A screen reader speaks
    // an insertion that comes in selected; a removal of the whole, selected, entry first it
    // would speak as the user's own deletion of a selection.
    if (!shown.isEmpty()) {
        QAccessibleTextInsertEvent inserted(this, 0, shown);
        QAccessible::updateAccessibility(&inserted);
    }
    if (!old.isEmpty()) {
        QAccessibleTextRemoveEvent removed(this, int(shown.size()), old);
        QAccessible::updateAccessibility(&removed);
    }
}

}  // namespace halvex
