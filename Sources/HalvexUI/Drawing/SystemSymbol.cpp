/*
 * Fills a symbol's outline through a caller's painter; image() reuses draw() on a new canvas, at
 * the origin.
 */
#include "HalvexUI/Drawing/SystemSymbol.h"

#include "HalvexUI/Drawing/Canvas.h"

namespace halvex {

void SystemSymbol::draw(QPainter& painter, QPointF origin, const QColor& color,
                        QPainter::CompositionMode mode) const {
    // Saved because the hint and composition mode set here would otherwise stay on the caller's
    // painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(mode);
    painter.fillPath(path.translated(origin), color);
    painter.restore();
}

QImage SystemSymbol::image(const QColor& color, double devicePixelRatio) const {
    QImage canvas = makeCanvas(size, devicePixelRatio);
    QPainter painter(&canvas);
    draw(painter, QPointF(0, 0), color);
    return canvas;
}

}  // namespace halvex
