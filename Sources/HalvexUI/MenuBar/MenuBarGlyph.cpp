/*
 * Draws the battery in two stages: outline and cap straight onto the painter, then the level fill
 * with its label or bolt on a separate layer. body and fill supply the rectangles that both stages
 * share, and the x passed in is the left edge of the glyph's slot. Symbols and digits are first
 * erased from the fill and then painted in the foreground where they must show, so they stay
 * legible at any level.
 */
#include "HalvexUI/MenuBar/MenuBarGlyph.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <optional>

#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Drawing/SymbolCatalogue.h"
#include "HalvexUI/Drawing/TransparencyLayer.h"
#include "HalvexUI/MenuBar/MenuBarFonts.h"
#include "HalvexUI/MenuBar/MenuBarLayout.h"
#include "HalvexUI/MenuBar/MenuBarRenderer.h"

namespace halvex {
namespace {

constexpr double glyphImageHeight = MenuBarLayout::height;

QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

std::optional<SystemSymbol> bolt(double pointSize) {
    return SymbolCatalogue::symbol("bolt.fill", pointSize, FontWeight::black);
}

}  // namespace

// The path is inset by half the stroke at each side, so the stroke's outer edges meet the slot:
// with a 24-point body and a 1.1 stroke at x = 0, the path runs from 0.55 to 23.45. The height is
// not reduced, so the stroke reaches half its width above and below the body.
QRectF MenuBarGlyph::body(double x, const BatteryMetrics& metrics) {
    return QRectF(x + metrics.stroke / 2, (glyphImageHeight - metrics.body.height()) / 2,
                  metrics.body.width() - metrics.stroke, metrics.body.height());
}

QRectF MenuBarGlyph::fill(const QRectF& body, const BatteryMetrics& metrics, int percent) {
    const QRectF inner = body.adjusted(metrics.inset, metrics.inset, -metrics.inset, -metrics.inset);
    const double fraction = std::clamp(percent, 0, 100) / 100.0;
    // Any charge above zero shows at least 2 points of fill. In the standard glyph the inner width
    // is 22.9 - 4 = 18.9, so 5% would be 0.945 and becomes 2, while 50% gives 9.45.
    const double width = std::max(inner.width() * fraction, fraction > 0 ? 2.0 : 0.0);
    return QRectF(inner.left(), inner.top(), width, inner.height());
}

void MenuBarGlyph::draw(QPainter& painter, double x, const BatteryMetrics& metrics,
                        MenuBarConfig::Battery style, const MenuBarConfig& config,
                        const MenuBarReading& reading, const QColor& foreground) {
    const QColor outline = withAlpha(foreground, 0.45);
    const QRectF bodyRect = body(x, metrics);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(outline, metrics.stroke));
    painter.drawPath(roundedRect(bodyRect, metrics.corner));
    // Adding half the stroke returns to the body's outer edge; the 1 after it is the same gap that
    // slotWidth counts, so the cap ends where the slot does.
    const QRectF cap(bodyRect.right() + metrics.stroke / 2 + 1, (glyphImageHeight - metrics.nub.height()) / 2,
                     metrics.nub.width(), metrics.nub.height());
    painter.fillPath(roundedRect(cap, metrics.nub.width() / 2), outline);
    painter.restore();

    // The label and the bolt erase level fill; on their own layer they cannot
    // erase the outline drawn above.
    const QRectF inner = bodyRect.adjusted(metrics.inset, metrics.inset, -metrics.inset, -metrics.inset);
    const QRectF fillRect = fill(bodyRect, metrics, reading.percent);
    TransparencyLayer layer(painter);
    QPainter& p = layer.painter();
    p.setRenderHint(QPainter::Antialiasing);
    p.save();
    // The clip rounds the fill's corners to follow the outline; a partial level keeps a straight
    // right edge. The standard radius is 3.5 - 2 = 1.5.
    p.setClipPath(roundedRect(inner, std::max(metrics.corner - metrics.inset, 1.0)));
    p.fillRect(fillRect, MenuBarRenderer::fillColor(reading, config.fill, foreground));
    // This drops the clip, so the label and the bolt are not confined to the inner rectangle.
    p.restore();
    // The inside label brings its own small bolt. With the percentage switched off, the wide glyph
    // falls through to the plain bolt.
    if (style == MenuBarConfig::Battery::numberInside && config.showPercent) {
        drawInsideLabel(p, reading, bodyRect, fillRect, foreground);
    } else if (reading.pluggedIn) {
        drawBolt(p, bodyRect, bodyRect.height(), foreground);
    }
    layer.end();
}

void MenuBarGlyph::drawInsideLabel(QPainter& painter, const MenuBarReading& reading, const QRectF& body,
                                   const QRectF& fillRect, const QColor& foreground) {
    const QString label = QString::number(reading.percent);
    const QFont& font = MenuBarFonts::inside();
    const QFontMetricsF metrics = MenuBarFonts::metrics(font);
    const double textWidth = metrics.horizontalAdvance(label);
    const std::optional<SystemSymbol> symbol = reading.pluggedIn ? bolt(6.5) : std::nullopt;
    const double boltWidth = symbol ? symbol->size.width() + 1 : 0;

    // Bolt and digits are centred as one group: with digits 12 wide and a bolt of 5 plus 1, it
    // starts 9 left of centre and the digits 6 further on. Without a bolt, the digits alone are
    // centred.
    const double start = body.center().x() - (textWidth + boltWidth) / 2;
    // A quarter point above centre: digits have no descenders to balance.
    const double textTop = body.center().y() - metrics.height() / 2 - 0.25;
    const QPointF baseline(start + boltWidth, textTop + metrics.ascent());
    const QPointF boltOrigin =
        symbol ? QPointF(start, body.center().y() - symbol->size.height() / 2) : QPointF();

    painter.save();
    painter.setFont(font);
    // Destination-out removes what the ink covers, so only the opacity of the black counts, not
    // its colour.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.setPen(Qt::black);
    painter.drawText(baseline, label);
    if (symbol) symbol->draw(painter, boltOrigin, Qt::black, QPainter::CompositionMode_DestinationOut);
    painter.restore();

    painter.save();
    // The second pass starts where the fill ends. A digit across that edge is a hole on its left
    // part and foreground ink on its right, and the holes are not painted over.
    painter.setClipRect(QRectF(fillRect.right(), body.top(), body.right() - fillRect.right(), body.height()));
    painter.setFont(font);
    painter.setPen(foreground);
    painter.drawText(baseline, label);
    if (symbol) symbol->draw(painter, boltOrigin, foreground);
    painter.restore();
}

void MenuBarGlyph::drawBolt(QPainter& painter, const QRectF& body, double height, const QColor& foreground) {
    const std::optional<SystemSymbol> symbol = bolt(height * 0.66);
    if (!symbol) return;
    const QPointF origin(body.center().x() - symbol->size.width() / 2,
                         body.center().y() - symbol->size.height() / 2);
    // Erasing the bolt at these nine offsets clears its own shape and a one-point margin, which
    // separates it from a fill of similar colour.
    static constexpr std::array<QPointF, 9> halo = {{
        {-1, -1},
        {-1, 0},
        {-1, 1},
        {0, -1},
        {0, 0},
        {0, 1},
        {1, -1},
        {1, 0},
        {1, 1},
    }};
    for (const QPointF& offset : halo) {
        symbol->draw(painter, origin + offset, Qt::black, QPainter::CompositionMode_DestinationOut);
    }
    symbol->draw(painter, origin, foreground);
}

}  // namespace halvex
