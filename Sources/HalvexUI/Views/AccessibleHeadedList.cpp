/*
 * Gives a QListWidget an accessibility element whose unselectable rows read as headings. The setup
 * function installs a factory, marks the list with a property and attaches a focus watcher. When
 * Qt asks for the list's element, the factory sees the mark and returns a custom one, which makes
 * a row element on demand for each index and keeps its id. A row element holds just the list and a
 * row number, and works out its text, role, place and state afresh from the widget at each
 * question.
 */
#include "HalvexUI/Views/AccessibleHeadedList.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QListWidget>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <vector>

#include "HalvexUI/Views/AccessibleFactory.h"

namespace halvex {
namespace {

// The mark by which the factory knows a list it must serve; lists without it keep Qt's own
// element.
constexpr char headedProperty[] = "halvexHeadedList";

/// One row of the list: an element of its own, made and owned by the list's element.
class RowInterface final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The row number is fixed: when rows are inserted or removed above, this element speaks for
    // whichever item now stands at that index.
    RowInterface(QListWidget* list, int row) : list_(list), row_(row) {}

    // False once the list is destroyed or has shrunk past this row.
    bool isValid() const override { return item() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        const QListWidgetItem* shown = item();
        return shown && t == QAccessible::Name ? shown->text() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    // Item rectangles are in viewport coordinates and readers want screen ones: an item at (0, 40)
    // in a viewport placed at (100, 200) gives (100, 240), size unchanged.
    QRect rect() const override {
        const QListWidgetItem* shown = item();
        if (!shown) return QRect();
        const QRect local = list_->visualItemRect(shown);
        return QRect(list_->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override {
        return heading() ? QAccessible::Heading : QAccessible::ListItem;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        const QListWidgetItem* shown = item();
        if (!shown) return state;
        // Scrolled out of view counts as invisible just as hidden does; a row that shows only in
        // part still intersects the viewport and stays visible.
        if (shown->isHidden() || !list_->viewport()->rect().intersects(list_->visualItemRect(shown)))
            state.invisible = true;
        // A heading leaves here, so it never claims to be selectable or focusable.
        if (heading()) return state;
        state.selectable = true;
        state.focusable = true;
        state.selected = shown->isSelected();
        state.focused = list_->hasFocus() && list_->currentItem() == shown;
        if (!(shown->flags() & Qt::ItemIsEnabled)) state.disabled = true;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the action base lies at another address than the object's start, and a
        // void pointer cannot be adjusted later.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override {
        return heading() ? QStringList() : QStringList{pressAction()};
    }
    void doAction(const QString& name) override {
        // Checked again here, since the row may have become a heading or gone after the reader
        // fetched its actions.
        if (name == pressAction() && !heading() && item()) list_->setCurrentRow(row_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QListWidgetItem* item() const { return list_ ? list_->item(row_) : nullptr; }
    bool heading() const {
        const QListWidgetItem* shown = item();
        return shown && !(shown->flags() & Qt::ItemIsSelectable);
    }

    // Turns null when the list is destroyed, so a row element that outlives it answers as invalid
    // instead of touching freed memory.
    QPointer<QListWidget> list_;
    int row_;
};

class HeadedListInterface final : public QAccessibleWidget {
public:
    explicit HeadedListInterface(QListWidget* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~HeadedListInterface() override {
        // Qt's registry holds the row elements, so they are deleted by id; 0 marks a row that was
        // never asked for.
        for (const QAccessible::Id id : rows_)
            if (id) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return list()->count(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= list()->count()) return nullptr;
        // Grows only as far as asked: child(3) on an empty vector leaves ids 0, 0, 0 and the new
        // one. Growing comes before the reference below is taken, because a resize may move the
        // storage.
        if (rows_.size() <= static_cast<std::size_t>(index))
            rows_.resize(static_cast<std::size_t>(index) + 1, 0);
        QAccessible::Id& id = rows_[static_cast<std::size_t>(index)];
        // Registered, each row lives as long as the list's element, as the rows of Qt's own lists do.
        if (!id) id = QAccessible::registerAccessibleInterface(new RowInterface(list(), index));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i] && QAccessible::accessibleInterface(rows_[i]) == child) return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = list()->viewport()->mapFromGlobal(QPoint(x, y));
        const QListWidgetItem* at = list()->itemAt(local);
        return at ? child(list()->row(at)) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        return list()->hasFocus() && list()->currentRow() >= 0 ? child(list()->currentRow()) : nullptr;
    }

private:
    QListWidget* list() const { return static_cast<QListWidget*>(widget()); }

    // Mutable because the const child() fills it lazily.
    mutable std::vector<QAccessible::Id> rows_;
};

/// Tells assistive tools that the list's current row has the focus when the focus comes to
/// the list: Qt tells of the list alone then, and a reader says "list" and nothing of the
/// row. (As the current row changes, Qt tells of the row itself.)
class RowFocusTeller final : public QObject {
public:
    // The list is the parent, so the watcher is destroyed with it and the plain pointer stays
    // valid.
    explicit RowFocusTeller(QListWidget& list) : QObject(&list), list_(&list) {
        list.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) tellAfterQt();
        // The event is only observed; returning true would keep the focus from the list.
        return false;
    }

private:
    /// Queued behind Qt's own word of the list, so that the row is what a reader hears last.
    void tellAfterQt() {
        QMetaObject::invokeMethod(
            this, [this] { tell(); }, Qt::QueuedConnection);
    }
    void tell() {
        // Asked when the queued call runs, as the focus or the current row may have changed since
        // the event.
        if (!QAccessible::isActive() || !list_->hasFocus() || list_->currentRow() < 0) return;
        QAccessibleEvent focus(list_, QAccessible::Focus);
        focus.setChild(list_->currentRow());
        QAccessible::updateAccessibility(&focus);
    }

    QListWidget* list_;
};

// Returning null passes the object on to the other factories.
QAccessibleInterface* headedListFactory(const QString&, QObject* object) {
    auto* list = qobject_cast<QListWidget*>(object);
    if (!list || !list->property(headedProperty).toBool()) return nullptr;
    return new HeadedListInterface(list);
}

}  // namespace

void readUnselectableRowsAsHeadings(QListWidget& list) {
    installAccessibleFactoryOnce(headedListFactory);
    // Must precede the query below, which may itself run the factory and needs the mark to be
    // there.
    list.setProperty(headedProperty, true);
    new RowFocusTeller(list);
    // With a reader about, Qt made the list's element as the list announced its model:
    // dropped, it is made again, ours.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&list);
    // An element the query has just made through the factory passes the cast and is kept; only one
    // cached earlier is dropped.
    if (made && !dynamic_cast<HeadedListInterface*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace halvex
