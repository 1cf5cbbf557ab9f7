/*
 * Puts a PillLabel on a QAbstractButton: the button handles clicks, focus and the enabled state,
 * while the label does all the drawing. The label ignores the mouse, so clicks land on the button,
 * and state changes are passed on to it.
 */
#include "HalvexUI/Popover/PillMenuButton.h"

#include <QEvent>
#include <QFocusEvent>
#include <QMenu>

#include "HalvexUI/Views/MenuPopup.h"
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
        // setParent without flags would clear the menu's window flags and turn it into an embedded
        // child; passing them keeps it a pop-up while the button takes ownership.
        menu_->setParent(this, menu_->windowFlags());
        connect(this, &QAbstractButton::clicked, this,
                [this] { popUpMenu(*menu_, *this, mapToGlobal(QPoint(0, height() + 2))); });
    }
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
