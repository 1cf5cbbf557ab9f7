/*
 * Paints a small circle whose adaptive colour is resolved at each paint, so a change of appearance
 * needs no more than a repaint.
 */
#include "HalvexUI/Energy/Dot.h"

#include <QPainter>

namespace halvex {

Dot::Dot(QWidget* parent) : QWidget(parent) {
    setFixedSize(5, 5);
}

void Dot::setColor(const AdaptiveColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

QColor Dot::color() const {
    return color_.in(*this);
}

void Dot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color());
    painter.drawEllipse(QRectF(rect()));
}

}  // namespace halvex
