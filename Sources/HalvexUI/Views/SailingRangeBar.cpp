/*
 * Draws a percentage track with a draggable handle for the lower bound, a mark at the upper limit
 * and a dot at the current level. Mouse events feed pointerMoved, which keeps a provisional value
 * in dragValue_, and pointerReleased, which clears it and may pass it to onCommit_. Nothing here
 * writes a committed bound into state_: the handle shows the old one until the owner answers with
 * setState. The accessibility steps skip the provisional value and call onCommit_ directly.
 */
#include "HalvexUI/Views/SailingRangeBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/TrackMath.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double rowSpacing = 6, labelSpacing = 3, symbolPoints = 8;

QFont labelFont() {
    return SystemFont::font(10, FontWeight::medium);
}

/// One end label: a small symbol, then the text. Returns its width.
double paintLabel(QPainter& painter, double x, double top, double height, const char* symbol,
                  const QString& text, const QColor& color, bool measureOnly = false) {
    // The width is worked out before anything is drawn, so measureOnly can return it without
    // touching the painter; paintEvent needs it to align the right label.
    const QSizeF icon = symbolSize(symbol, symbolPoints, FontWeight::bold);
    const double width = icon.width() + labelSpacing + textWidth(labelFont(), text);
    if (measureOnly) return width;
    drawSymbol(painter, symbol, symbolPoints, FontWeight::bold, QRectF(x, top, icon.width(), height), color);
    drawText(painter, QRectF(x + icon.width() + labelSpacing, top, width, height), labelFont(), color, text,
             Qt::AlignLeft | Qt::AlignVCenter);
    return width;
}

}  // namespace

SailingRangeBar::SailingRangeBar(std::function<void(int)> onCommit, QWidget* parent)
    : QWidget(parent), onCommit_(std::move(onCommit)) {
    registerAdjustableAccessibility();
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Drift range"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QSize SailingRangeBar::sizeHint() const {
    return QSize(200, static_cast<int>(std::ceil(barHeight + rowSpacing + lineHeight(labelFont()))));
}

void SailingRangeBar::setState(const State& state) {
    if (state == state_) return;
    // The value read out names both ends.
    const bool valueChanged = state.lower != state_.lower || state.upper != state_.upper;
    state_ = state;
    // Announced after state_ is replaced, so a reader asking back gets the new bounds. A change of
    // current or minimum alone only repaints.
    if (valueChanged) announceValueChange(*this, state_.lower);
    update();
}

QString SailingRangeBar::lowerLabel() const {
    // Follows the handle during a drag, while accessibleValue keeps to the committed bound.
    return QStringLiteral("Recharge at %1%").arg(shownLower());
}

QString SailingRangeBar::upperLabel() const {
    return QStringLiteral("Stop at %1%").arg(state_.upper);
}

int SailingRangeBar::lowerAt(double x, double width, const State& state) {
    // Uses the same track geometry as paintEvent, so pointer and handle agree. With a minimum of
    // 20 and an upper limit of 80, 5 becomes 20 and 95 becomes 79; with a minimum of 85, 50 is
    // raised to 85, then cut to 79.
    const long p = TrackMath{width, barHeight / 2}.percentAt(x);
    // Raised to the minimum first, then lowered below the upper limit: when the
    // two cross, the upper limit wins.
    return static_cast<int>(std::min<long>(std::max<long>(p, state.minimum), state.upper - 1L));
}

void SailingRangeBar::pointerMoved(double x) {
    dragValue_ = lowerAt(x, width(), state_);
    update();
}

void SailingRangeBar::pointerReleased() {
    // Emptied before the callback runs, so a setState made inside onCommit_ shows its own lower
    // bound and not the dragged one. A release with no value pending commits nothing.
    const std::optional<int> taken = std::exchange(dragValue_, std::nullopt);
    update();
    if (taken && *taken != state_.lower && onCommit_) onCommit_(*taken);
}

AccessibleNumber SailingRangeBar::accessibleNumber() const {
    // The lower bound stays below the upper limit; a minimum above that leaves one value.
    const int highest = state_.upper - 1;
    // For an upper limit of 80, a minimum of 0 gives the range 0 to 79, and a minimum of 85 gives
    // 79 to 79.
    return {double(state_.lower), double(std::min(state_.minimum, highest)), double(highest), 1};
}

QString SailingRangeBar::accessibleValue() const {
    return QStringLiteral("%1 to %2 percent").arg(state_.lower).arg(state_.upper);
}

void SailingRangeBar::accessibilityIncrement() {
    // Unlike a drag, a step at the limit still calls back: with 79 below an upper limit of 80, it
    // sends 79 again.
    if (onCommit_) onCommit_(std::min(state_.upper - 1, state_.lower + 1));
}

void SailingRangeBar::accessibilityDecrement() {
    if (onCommit_) onCommit_(std::max(state_.minimum, state_.lower - 1));
}

void SailingRangeBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Dimmed by its own painting, not by an effect: the popover's sliding columns
    // fade by an effect, and effects must not nest.
    painter.setOpacity(disabledOpacity(isEnabled()));
    const Appearance appearance = appearanceOf(*this);
    const QColor primary = primaryColor(appearance);
    const TrackMath track{static_cast<double>(width()), barHeight / 2};
    const double middle = barHeight / 2;
    const double xL = track.x(shownLower()), xU = track.x(state_.upper);
    fillCapsule(painter, QRectF(8, middle - 3, std::max(width() - 16.0, 0.0), 6), scaledAlpha(primary, 0.08));
    // At least 4 wide, so the blue stretch does not vanish when the two ends nearly meet.
    fillCapsule(painter, QRectF(xL, middle - 3, std::max(xU - xL, 4.0), 6), Palette::blue());
    // Under the handles, which stand whole on it.
    ControlPaint::focusRing(painter, *this, QRectF(0, 0, width(), barHeight), barHeight / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scaledAlpha(primary, 0.7));
    painter.drawEllipse(QPointF(track.x(state_.current), middle), 2.5, 2.5);
    fillRounded(painter, QRectF(xU - 1.5, middle - 7, 3, 14), 1.5, Palette::blue());
    painter.setBrush(Qt::white);
    // The handle comes last, over the dot and the upper mark. The 2-wide ring at radius 7 covers
    // radii 6 to 8, ending flush with the white disc.
    painter.drawEllipse(QRectF(xL - 8, 0, 16, 16));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Palette::blue(), 2));
    painter.drawEllipse(QRectF(xL - 7, 1, 14, 14));

    const QColor secondary = secondaryColor(appearance);
    const double top = barHeight + rowSpacing, height = lineHeight(labelFont());
    paintLabel(painter, 0, top, height, "arrow.down.right", lowerLabel(), secondary);
    // Measured first, then drawn that far in from the right edge: a label 70 wide in a bar of 200
    // starts at 130.
    const double right = paintLabel(painter, 0, top, height, "pause.fill", upperLabel(), secondary, true);
    paintLabel(painter, width() - right, top, height, "pause.fill", upperLabel(), secondary);
}

void SailingRangeBar::keyPressEvent(QKeyEvent* event) {
    if (!stepByArrow(*this, *event)) QWidget::keyPressEvent(event);
}

void SailingRangeBar::mousePressEvent(QMouseEvent* event) {
    // Only the bar strip takes drags; the labels below it do not.
    dragging_ = event->button() == Qt::LeftButton && event->position().y() < barHeight;
    // The press itself sets a value, so a plain click on the bar moves the bound without any drag.
    if (dragging_) pointerMoved(event->position().x());
}

void SailingRangeBar::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) pointerMoved(event->position().x());
}

void SailingRangeBar::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        pointerReleased();
    }
}

}  // namespace halvex
