#include "HalvexUI/Views/ToggleSwitch.h"

#include <QPainter>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {

ToggleSwitch::ToggleSwitch(Size size, std::function<void(bool)> onToggle, QWidget* parent)
    : QAbstractButton(parent), size_(size), onToggle_(std::move(onToggle)) {
    setFixedSize(trackSize(size_));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setCheckable(true);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onToggle_) onToggle_(!isOn());
    });
}

void ToggleSwitch::setOn(bool on) {
    // Checking announces the new state to assistive tools and repaints.
    setChecked(on);
}

QSize ToggleSwitch::trackSize(Size size) {
    return size == Size::small ? QSize(32, 18) : QSize(26, 15);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);
    const QColor primary = primaryColor(appearanceOf(*this));
    const QRectF track(0.5, 0.5, width() - 1.0, height() - 1.0);
    // Off, the track must still read against a light card: a faint one vanishes there.
    QColor fill = isOn() ? Palette::blue() : scaledAlpha(primary, 0.26);
    if (isDown()) fill = fill.darker(112);
    fillCapsule(painter, track, fill);
    // Under the knob, which stands whole on it and keeps showing the state.
    ControlPaint::focusRing(painter, *this, QRectF(rect()), height() / 2.0);

    const double knob = track.height() - 2;
    const double x = isOn() ? track.right() - 1 - knob : track.left() + 1;
    const QRectF knobRect(x, track.top() + 1, knob, knob);
    painter.setPen(QPen(scaledAlpha(primary, isOn() ? 0.0 : 0.3), 0.75));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);
}

}  // namespace halvex
