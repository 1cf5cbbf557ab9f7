#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

namespace halvex {

/// One system symbol at a point size and weight: a filled outline in points
/// whose box starts at the origin and is `size` large.
struct SystemSymbol {
    QPainterPath path;
    QSizeF size;

    /// Fills the symbol in `color` with its box's top-left corner at `origin`,
    /// composed onto what lies beneath with `mode`.
    void draw(QPainter& painter, QPointF origin, const QColor& color,
              QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver) const;
    /// The symbol alone in `color` on a transparent canvas of its size.
    QImage image(const QColor& color, double devicePixelRatio = 1.0) const;
};

}  // namespace halvex
