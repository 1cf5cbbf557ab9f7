/*
 * Draws a percent slider whose committed value changes only when the caller passes a new state.
 * Pointer movement fills a drag value; a release or an accessibility step sends a value through
 * commit, which keeps it as pending and starts a timer. The next state passed in, or the timer
 * running out, ends that wait. Painting takes the drag value first and the animated one otherwise,
 * so an ease can run beneath a drag without showing.
 */
#include "HalvexUI/Views/LimitSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/DragBubble.h"
#include "HalvexUI/Views/TrackMath.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {

LimitSlider::LimitSlider(std::function<void(int)> onCommit, QWidget* parent)
    : QWidget(parent),
      onCommit_(std::move(onCommit)),
      answerWait_(new QTimer(this)),
      animation_(new QVariantAnimation(this)) {
    registerAdjustableAccessibility();
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Charge limit"));
    setFixedHeight(20);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    animation_->setDuration(150);
    animation_->setEasingCurve(QEasingCurve::OutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        drawnValue_ = value.toDouble();
        update();
    });
    answerWait_->setSingleShot(true);
    answerWait_->setInterval(answerWaitMs);
    // No answer at all: the committed value shows again.
    connect(answerWait_, &QTimer::timeout, this, [this] {
        if (!pending_) return;
        pending_.reset();
        easeTo(state_.value);
    });
}

// Starts from the value drawn now, so a new target in the middle of an ease continues without a
// jump. A hidden slider takes the value at once.
void LimitSlider::easeTo(double value) {
    if (!isVisible()) {
        drawnValue_ = value;
        update();
        return;
    }
    animation_->stop();
    animation_->setStartValue(drawnValue_);
    animation_->setEndValue(value);
    animation_->start();
}

// While a value is pending, even an unchanged state counts as an answer, so that case comes before
// the equality test. With 80 committed and 60 released, an answer of 60 leaves the thumb in place,
// and 80 eases it back from 60.
void LimitSlider::setState(const State& state) {
    // The first state after a release is the caller's answer: the released value
    // stays where it was taken, anything else eases back from it.
    if (const std::optional<int> released = std::exchange(pending_, std::nullopt)) {
        answerWait_->stop();
        const bool valueChanged = state.value != state_.value;
        state_ = state;
        // Comes after state_ is replaced, so that a reader of the accessible value gets the new
        // one.
        if (valueChanged) announceValueChange(*this, state.value);
        if (state.value == *released) {
            animation_->stop();
            drawnValue_ = state.value;
        } else {
            easeTo(state.value);
        }
        update();
        return;
    }
    if (state == state_) return;
    const bool valueChanged = state.value != state_.value;
    state_ = state;
    if (valueChanged) {
        easeTo(state.value);
        announceValueChange(*this, state.value);
    }
    update();
}

QString LimitSlider::bubbleText() const {
    return dragValue_ ? QString::number(*dragValue_) + QLatin1Char('%') : QString();
}

void LimitSlider::pointerMoved(double x) {
    if (!state_.enabled) return;
    // With a range of 50 to 90, a pointer at 97 percent gives 90 and one at 20 gives 50.
    const long p = TrackMath{static_cast<double>(width()), thumb / 2}.percentAt(x);
    // Raised to the lower bound first, then lowered to the upper one.
    dragValue_ = static_cast<int>(std::min<long>(std::max<long>(p, state_.lowest), state_.highest));
    showBubble();
    update();
}

void LimitSlider::pointerReleased() {
    if (!state_.enabled) {
        // A drag that outlived the control's enabled state commits nothing.
        dragValue_.reset();
        if (bubble_) bubble_->hide();
        update();
        return;
    }
    // Cleared before the commit, so the callback already sees no drag. A release without a drag
    // finds nothing here and commits nothing.
    const std::optional<int> taken = std::exchange(dragValue_, std::nullopt);
    if (bubble_) bubble_->hide();
    if (taken && *taken != state_.value) commit(*taken);
    update();
}

// The callback runs last because it may call setState at once, which must find the pending value
// to take the state as its answer. The ease is stopped first, or its next tick would overwrite the
// drawn value.
void LimitSlider::commit(int value) {
    if (!onCommit_) return;
    animation_->stop();
    drawnValue_ = value;
    pending_ = value;
    answerWait_->start();
    update();
    onCommit_(value);
}

// The bubble is made on the first drag and placed in the coordinates of the window, or of the
// slider itself when that is the window.
void LimitSlider::showBubble() {
    QWidget* host = window() == this ? this : window();
    if (!bubble_) bubble_ = new DragBubble(host);
    const QRectF anchor(mapTo(host, QPoint(0, 0)), QSizeF(size()));
    bubble_->showAt(bubbleText(), anchor, bubbleRise);
}

// Reports the committed value, not one being dragged or awaiting an answer.
AccessibleNumber LimitSlider::accessibleNumber() const {
    return {double(state_.value), double(state_.lowest), double(state_.highest), double(accessibilityStep)};
}

QString LimitSlider::accessibleValue() const {
    return QString::number(state_.value) + QStringLiteral(" percent");
}

// Steps from the committed value, the one assistive tools read: a key pressed again
// before the caller answers steps from the same value.
void LimitSlider::accessibilityIncrement() {
    // Near the bound the step is shortened: 98 with an upper bound of 100 gives 100, not 103.
    commit(std::min(state_.value + accessibilityStep, state_.highest));
}

void LimitSlider::accessibilityDecrement() {
    commit(std::max(state_.value - accessibilityStep, state_.lowest));
}

void LimitSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(state_.enabled ? 1.0 : opacityDisabled);
    const QColor primary = primaryColor(appearanceOf(*this));
    const TrackMath track{static_cast<double>(width()), thumb / 2};
    const double w = width() - thumb;
    const double middle = height() / 2.0;
    const double shown = dragValue_ ? *dragValue_ : drawnValue_;
    fillCapsule(painter, QRectF(10, middle - 4, std::max(width() - 20.0, 0.0), 8),
                scaledAlpha(primary, 0.08));
    const QColor accent = state_.enabled ? Palette::limit() : withAlpha(Qt::gray, 0.5);
    // At width 220, 80 percent fills 160 of 200 pixels, the width less the thumb. The minimum of 8
    // equals the bar's height, so a low value still draws full round ends.
    fillCapsule(painter, QRectF(10, middle - 4, std::max(shown / 100 * w, 8.0), 8), accent);
    fillCapsule(painter, QRectF(track.x(state_.current) - 1, middle - 7, 2, 14), scaledAlpha(primary, 0.6));
    // Under the thumb, which stands whole on it.
    ControlPaint::focusRing(painter, *this, QRectF(rect()), height() / 2.0);
    const QRectF thumbRect(track.x(shown) - 10, middle - 10, 20, 20);
    // The thumb stays opaque when dimmed, so the track does not show through it;
    // only its ring fades.
    painter.setOpacity(1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(thumbRect);
    painter.setOpacity(state_.enabled ? 1.0 : opacityDisabled);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(state_.enabled ? Palette::limit() : QColor(Qt::gray), 2.5));
    // Inset by half the 2.5 pen width, so the ring's outer edge meets the edge of the disc.
    painter.drawEllipse(thumbRect.adjusted(1.25, 1.25, -1.25, -1.25));
}

void LimitSlider::keyPressEvent(QKeyEvent* event) {
    if (!stepByArrow(*this, *event)) QWidget::keyPressEvent(event);
}

void LimitSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pointerMoved(event->position().x());
}

void LimitSlider::mouseMoveEvent(QMouseEvent* event) {
    // Tests the buttons held, because a move event's own button() is always NoButton.
    if (event->buttons() & Qt::LeftButton) pointerMoved(event->position().x());
}

void LimitSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pointerReleased();
}

}  // namespace halvex
