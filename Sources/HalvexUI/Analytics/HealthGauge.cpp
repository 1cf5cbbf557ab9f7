/*
 * Draws a fixed-size ring gauge from a stored share, centre text and tint. set() asks for a
 * repaint only if one of them changed; paintEvent() then draws a faint full track, the arc over it
 * and the text, all under one scale about the middle.
 */
#include "HalvexUI/Analytics/HealthGauge.h"

#include <QPainter>
#include <algorithm>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double scale = 0.85;
constexpr double ringWidth = 5;
constexpr double trackOpacity = 0.25;

}  // namespace

HealthGauge::HealthGauge(QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
}

void HealthGauge::set(double share, const QString& centre, const QColor& tint) {
    // NaN fails this comparison too and becomes 0, so the equality test below still works on it.
    const double clamped = share > 0 ? std::min(share, 1.0) : 0.0;
    if (clamped == share_ && centre == centre_ && tint == tint_) return;
    share_ = clamped;
    centre_ = centre;
    tint_ = tint;
    update();
}

void HealthGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF middle = QRectF(rect()).center();
    painter.translate(middle);
    painter.scale(scale, scale);
    painter.translate(-middle);

    // A stroke straddles its path, so the ellipse moves in by half the pen, 2.5 a side: 43 wide in
    // the box of 48.
    const QRectF ring = QRectF(rect()).adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2);
    QColor track = tint_;
    track.setAlphaF(static_cast<float>(trackOpacity));
    QPen pen(track, ringWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawEllipse(ring);
    // A share of 0.5 spans -2880 sixteenths, half a turn; at 0 only the track shows.
    if (share_ > 0) {
        pen.setColor(tint_);
        painter.setPen(pen);
        // From twelve o'clock, clockwise; Qt counts sixteenths of a degree, anticlockwise.
        painter.drawArc(ring, 90 * 16, -static_cast<int>(share_ * 360 * 16));
    }
    drawText(painter, QRectF(rect()), SystemFont::font(14, FontWeight::bold),
             primaryColor(appearanceOf(*this)), centre_);
}

}  // namespace halvex
