/*
 * Paints a white symbol on a rounded, tinted tile; the widget's paint event and outside callers
 * share one static routine, and a setter repaints only on a real change.
 */
#include "HalvexUI/Views/IconTile.h"

#include <QPainter>
#include <cmath>

#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {

IconTile::IconTile(QString systemName, QColor tint, double size, QWidget* parent)
    : QWidget(parent), systemName_(std::move(systemName)), tint_(std::move(tint)), size_(size) {
    // Rounded up so that a fractional size is not clipped: 28.5 gives a 29-pixel widget with the
    // tile drawn at 28.5.
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
}

void IconTile::setSymbol(const QString& systemName) {
    if (systemName == systemName_) return;
    systemName_ = systemName;
    update();
}

void IconTile::setTint(const QColor& tint) {
    if (tint == tint_) return;
    tint_ = tint;
    update();
}

QSize IconTile::sizeHint() const {
    return size();
}

void IconTile::paint(QPainter& painter, const QRectF& rect, const QString& systemName, const QColor& tint) {
    // Both proportions follow the width alone: 30 gives a radius of 8.1 and a symbol of 15.
    fillRounded(painter, rect, cornerRadius(rect.width()), tint);
    drawSymbol(painter, systemName.toStdString(), symbolPoints(rect.width()), FontWeight::semibold, rect,
               Qt::white);
}

void IconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(0, 0, size_, size_), systemName_, tint_);
}

}  // namespace halvex
