#include "HalvexUI/Popover/PillMenuButton.h"

#include <QAction>
#include <QEvent>
#include <QFocusEvent>
#include <QMenu>
#include <algorithm>

#include "HalvexUI/Views/Announcement.h"
#include "HalvexUI/Views/KeyboardFocus.h"
#include "HalvexUI/Views/PillLabel.h"

namespace halvex {

PillMenuButton::PillMenuButton(const QString& text, const QColor& tint, QMenu* menu, QWidget* parent)
    : QAbstractButton(parent), label_(new PillLabel(text, tint, this)), menu_(menu) {
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->showFocusOf(this);
    label_->resize(label_->sizeHint());
    if (menu_) {
        menu_->setParent(this, menu_->windowFlags());
        connect(this, &QAbstractButton::clicked, this, [this] { openMenu(); });
    }
}

void PillMenuButton::openMenu() {
    // Read by its button's name: a reader says which menu the keys came into.
    const QString name = accessibleName().isEmpty() ? text() : accessibleName();
    menu_->setAccessibleName(name);
    const bool byKeys = KeyboardFocus::shown(*this);
    // Qt presents a menu with a role that readers leave unsaid as they enter it: the menu is
    // told first, and the entry the keys come to follows it.
    if (byKeys) Announcement::announce(*this, name + QStringLiteral(" menu"));
    menu_->popup(mapToGlobal(QPoint(0, height() + 2)));
    if (!byKeys) return;
    // Opened from the keys, as a desktop menu is, on its first item that can be chosen: a
    // reader hears the menu and that item, and the arrows go on from there.
    const auto actions = menu_->actions();
    const auto first = std::find_if(actions.begin(), actions.end(), [](const QAction* action) {
        return action->isVisible() && action->isEnabled() && !action->isSeparator();
    });
    if (first != actions.end()) menu_->setActiveAction(*first);
}

QSize PillMenuButton::sizeHint() const {
    return label_->sizeHint();
}

void PillMenuButton::paintEvent(QPaintEvent*) {
    // The label child draws the whole face.
}

void PillMenuButton::focusInEvent(QFocusEvent* event) {
    label_->update();
    QAbstractButton::focusInEvent(event);
}

void PillMenuButton::focusOutEvent(QFocusEvent* event) {
    label_->update();
    QAbstractButton::focusOutEvent(event);
}

void PillMenuButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) label_->setOpacity(isEnabled() ? 1.0 : 0.45);
    QAbstractButton::changeEvent(event);
}

}  // namespace halvex
