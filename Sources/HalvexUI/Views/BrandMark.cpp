/*
 * Paints a shield with a bolt, as a fixed-size widget or into a pixmap. Both ways go through the
 * static paint, which takes its proportions from metrics, so the widget's size and the drawing
 * follow from the one height. Colours are looked up at each paint, so the widget holds nothing but
 * that height.
 */
#include "HalvexUI/Views/BrandMark.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/BoltPath.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/ShieldShape.h"

namespace halvex {

BrandMark::BrandMark(double height, QWidget* parent) : QWidget(parent), height_(height) {
    const QSizeF size = metrics(height).size;
    setFixedSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

BrandMark::Metrics BrandMark::metrics(double height) {
    // For a height of 562 the outline is 34 and the inner shield 528 high and about 433 wide,
    // which makes the mark about 467 wide.
    const double outline = height * 34 / 562;
    const double inner = height - outline;
    return Metrics{outline, inner, inner * 262 * 0.98 / 522, QSizeF(inner * 428 / 522 + outline, height)};
}

void BrandMark::paint(QPainter& painter, QPointF origin, double height, const QColor& primary,
                      const QColor& text) {
    const Metrics m = metrics(height);
    // A stroke straddles its path, so the shield starts half an outline in and the stroke's outer
    // edge lands on the mark's edge.
    const QRectF shield(origin.x() + m.outline / 2, origin.y() + m.outline / 2, m.inner * 428 / 522, m.inner);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = shieldPath(shield);
    painter.fillPath(outline, scaledAlpha(primary, 0.12));

    const QPointF pivot(shield.left() + shield.width() * 0.5, shield.top() + shield.height() * 0.506);
    // QTransform applies the last call first: the pivot moves to the origin, the shape shrinks to
    // 78 %, then the pivot moves back. Without the two moves the inner shield would slide towards
    // the painter's origin.
    QTransform inset;
    inset.translate(pivot.x(), pivot.y());
    inset.scale(0.78, 0.78);
    inset.translate(-pivot.x(), -pivot.y());
    painter.fillPath(inset.map(outline), Palette::green());

    painter.strokePath(outline, QPen(text, m.outline, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));

    const double boltWidth = m.bolt * 128 / 262;
    const QRectF boltBox(shield.center().x() - boltWidth / 2,
                         shield.center().y() - m.bolt / 2 + m.inner * 0.025, boltWidth, m.bolt);
    const QPainterPath bolt = boltPath(boltBox);
    painter.fillPath(bolt, Qt::white);
    painter.strokePath(bolt, QPen(Qt::white, m.inner * 18 / 522, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.restore();
}

QPixmap BrandMark::icon(int side, const QPalette& palette, double ratio) {
    // A side of 16 at a ratio of 2 gives 32 pixels; setting the ratio before the painter opens
    // lets the drawing stay in points.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QSizeF size = metrics(side).size;
    paint(painter, QPointF((side - size.width()) / 2, 0), side, primaryColor(appearanceOf(palette)),
          palette.color(QPalette::Text));
    return pixmap;
}

void BrandMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance appearance = appearanceOf(*this);
    paint(painter, QPointF(0, 0), height_, primaryColor(appearance), palette().color(QPalette::Text));
}

}  // namespace halvex
