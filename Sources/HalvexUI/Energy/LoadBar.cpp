/*
 * Paints a faint track and a warm fill over it, with fillWidth turning the stored fraction into
 * points.
 */
#include "HalvexUI/Energy/LoadBar.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {

LoadBar::LoadBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LoadBar::setFraction(double fraction) {
    if (fraction == fraction_) return;
    fraction_ = fraction;
    update();
}

double LoadBar::fillWidth(double fraction, double track) {
    // On a track of 200, 0.25 gives 50, while 0.01 gives 2 and is raised to 4. Infinity fills the
    // track here; NaN fails this test and ends at 4, as do negative fractions.
    if (fraction > 1) return track;
    return std::max(4.0, std::isfinite(fraction) ? track * fraction : 0.0);
}

void LoadBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    fillCapsule(painter, track, scaledAlpha(primaryColor(appearanceOf(*this)), 0.08));
    fillCapsule(painter, QRectF(0, 0, fillWidth(fraction_, track.width()), track.height()), Palette::warm());
}

}  // namespace halvex
