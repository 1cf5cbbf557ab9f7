/*
 * Turns clicks, keys and accessibility actions into step counts for the owner's callback. They all
 * pass through move, which checks the limits last given to setLimits; the stepper never changes
 * its limits or number itself, so the owner must refresh both after a step. The pressed arrow is
 * kept apart, for painting only.
 */
#include "HalvexUI/Views/Stepper.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/KeyboardFocus.h"

namespace halvex {
namespace {

/// The keys the stepper keeps for itself, whatever shortcut a window has for them.
bool ownKey(int key) {
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        default:
            return false;
    }
}

}  // namespace

// A page is at least one step: 0 or a negative count would make Page Up do nothing or move down.
Stepper::Stepper(std::function<void(int)> onStep, int pageSteps, QWidget* parent)
    : QWidget(parent), onStep_(std::move(onStep)), pageSteps_(std::max(pageSteps, 1)) {
    registerAdjustableAccessibility();
    setFixedSize(sizeHint());
    // A click steps without taking the keyboard from where it was; Tab brings it here.
    setFocusPolicy(Qt::TabFocus);
}

void Stepper::setLimits(bool canRise, bool canFall) {
    if (canRise == canRise_ && canFall == canFall_) return;
    canRise_ = canRise;
    canFall_ = canFall;
    update();
}

void Stepper::setNumber(const AccessibleNumber& number) {
    if (number == number_) return;
    const bool valueChanged = number.current != number_.current;
    number_ = number;
    // Sent once number_ holds the new value; a change of range or step alone is stored silently.
    if (valueChanged) announceValueChange(*this, number_.current);
}

QRect Stepper::riseArea() const {
    return QRect(0, 0, width(), height() / 2);
}

QRect Stepper::fallArea() const {
    // Takes the odd pixel, so the two areas meet without a gap: a height of 25 splits into 12 and
    // 13.
    return QRect(0, height() / 2, width(), height() - height() / 2);
}

void Stepper::move(int steps) {
    // Only the direction is checked, not the distance: a page of 10 is reported whole even if one
    // step is left, so the owner has to clamp it.
    if (!isEnabled() || steps == 0 || (steps > 0 ? !canRise_ : !canFall_)) return;
    if (onStep_) onStep_(steps);
}

bool Stepper::event(QEvent* event) {
    // Accepting the override makes Qt deliver the key as an ordinary press to keyPressEvent
    // instead of firing a matching shortcut.
    if (event->type() == QEvent::ShortcutOverride && ownKey(static_cast<QKeyEvent*>(event)->key())) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void Stepper::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
            move(1);
            break;
        case Qt::Key_Down:
            move(-1);
            break;
        case Qt::Key_PageUp:
            move(pageSteps_);
            break;
        case Qt::Key_PageDown:
            move(-pageSteps_);
            break;
        case Qt::Key_Left:
        case Qt::Key_Right:
            // Kept, so that neither the focus nor the scrolling pane moves.
            break;
        default:
            QWidget::keyPressEvent(event);
            // Returns before the accept below, so a key the stepper does not use can still travel
            // on to the parent.
            return;
    }
    event->accept();
}

void Stepper::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    // Set even for an arrow at its limit; move then refuses the step and paintEvent does not draw
    // it pressed.
    pressed_ = riseArea().contains(at) ? 1 : fallArea().contains(at) ? -1 : 0;
    update();
    move(pressed_);
}

void Stepper::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pressed_ = 0;
    update();
}

void Stepper::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!isEnabled()) painter.setOpacity(ControlPaint::disabledOpacity);
    ControlPaint::StepperLook look;
    look.canRise = canRise_;
    look.canFall = canFall_;
    look.risePressed = pressed_ > 0 && canRise_;
    look.fallPressed = pressed_ < 0 && canFall_;
    look.focused = KeyboardFocus::shown(*this);
    ControlPaint::stepper(painter, QRectF(rect()), look, ControlColors::of(palette()));
}

}  // namespace halvex
