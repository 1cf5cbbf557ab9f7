/*
 * Paints a ring of spokes with a bright spot that travels round it while the widget is on screen.
 * A looping animation counts through the spokes; its value handler stores the step and asks for a
 * repaint only when the step changes, and painting derives each spoke's opacity from that step.
 * Showing the widget starts the animation and hiding it stops it.
 */
#include "HalvexUI/Popover/ProgressSpinner.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Srgb.h"

namespace halvex {
namespace {

constexpr int spokes = 12;

}  // namespace

ProgressSpinner::ProgressSpinner(QWidget* parent) : QWidget(parent), turn_(new QVariantAnimation(this)) {
    setFixedSize(sizeHint());
    turn_->setStartValue(0);
    turn_->setEndValue(spokes);
    turn_->setDuration(1000);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The end value 12 is the same place on the ring as 0, so it wraps to step 0.
        const int step = value.toInt() % spokes;
        if (step == step_) return;
        step_ = step;
        update();
    });
}

void ProgressSpinner::showEvent(QShowEvent*) {
    turn_->start();
}

void ProgressSpinner::hideEvent(QHideEvent*) {
    turn_->stop();
}

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = primaryColor(appearanceOf(*this));
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double outer = std::min(width(), height()) / 2.0 - 0.5;
    for (int i = 0; i < spokes; ++i) {
        // The spoke at the current step is the brightest; the ones behind it fade.
        const int behind = (step_ - i + spokes) % spokes;
        // The current spoke gets 0.85, and the one just ahead of it, 11 behind, about 0.21.
        const double alpha = 0.15 + 0.7 * (1.0 - static_cast<double>(behind) / spokes);
        // The quarter turn taken off puts spoke 0 at the top; as y grows downwards, the steps run
        // clockwise.
        const double angle = 2 * M_PI * i / spokes - M_PI / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.setPen(QPen(scaledAlpha(primary, alpha), 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre + direction * outer * 0.5, centre + direction * outer);
    }
}

}  // namespace halvex
