/*
 * Draws a toolbar choice as a title on a capsule and reports its state to assistive tools. The
 * chosen state changes only through `setChosen`; a click does not set it here, so whoever handles
 * the click has to.
 */
#include "HalvexUI/Views/MetricButton.h"

#include <QPainter>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double metricPadX = 8, metricPadY = 3;

QFont titleFont(bool chosen) {
    return SystemFont::font(10.5, chosen ? FontWeight::semibold : FontWeight::regular);
}

}  // namespace

MetricButton::MetricButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MetricButton::setChosen(bool chosen) {
    if (chosen == chosen_) return;
    chosen_ = chosen;
    // Told after the field is set, since `accessibleOn` answers from it. The early return above
    // keeps a repeated choice from being told again.
    announceStateChange(*this, Trait::choice);
    update();
}

// Measured in semibold whether chosen or not, so that choosing a button does not resize it and
// shift its neighbours. A title 40.2 wide asks for ceil(40.2 + 16) = 57.
QSize MetricButton::sizeHint() const {
    return QSize(int(std::ceil(textWidth(titleFont(true), text()) + 2 * metricPadX)),
                 int(std::ceil(lineHeight(titleFont(true)) + 2 * metricPadY)));
}

void MetricButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(*this);
    const QColor primary = primaryColor(appearance);
    if (chosen_) fillCapsule(painter, QRectF(rect()), scaledAlpha(primary, 0.10));
    drawText(painter, QRectF(rect()), titleFont(chosen_), chosen_ ? primary : secondaryColor(appearance),
             text());
    ControlPaint::focusRing(painter, *this, QRectF(rect()), height() / 2.0);
}

}  // namespace halvex
