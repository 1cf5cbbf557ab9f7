/*
 * Offers the measuring and painting helpers that views share for symbols, rounded shapes and
 * single-line text. Symbols are looked up by name in SymbolCatalogue, and a missing one is
 * reported by an empty size or false instead of an error. The helpers that change the painter's
 * hints, font or pen save and restore its state, so a caller's settings survive the call.
 * Measuring and drawing are separate steps, so a caller has to pass the same font, points and
 * weight to both.
 */
#include "HalvexUI/Views/ViewPaint.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>

#include "HalvexUI/Drawing/Canvas.h"
#include "HalvexUI/Drawing/SymbolCatalogue.h"
#include "HalvexUI/Views/OutsideText.h"
#include "HalvexUI/Views/ToolTipText.h"

namespace halvex {

QSizeF symbolSize(std::string_view name, double points, FontWeight weight) {
    const auto symbol = SymbolCatalogue::symbol(name, points, weight);
    // A default QSizeF counts as empty, but its width and height are -1, not 0, which matters to
    // callers that add them up.
    return symbol ? symbol->size : QSizeF();
}

bool drawSymbol(QPainter& painter, std::string_view name, double points, FontWeight weight, const QRectF& box,
                const QColor& color) {
    const auto symbol = SymbolCatalogue::symbol(name, points, weight);
    if (!symbol) return false;
    // The symbol keeps its own size: one of 8 × 12 in a 20 × 20 box at the origin starts at (6,
    // 4), and one larger than the box starts outside it.
    const QPointF origin(box.center().x() - symbol->size.width() / 2,
                         box.center().y() - symbol->size.height() / 2);
    symbol->draw(painter, origin, color, painter.compositionMode());
    return true;
}

bool drawSymbolFitted(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color) {
    // Drawn large, then scaled: the catalogue sizes symbols by their height.
    const auto symbol = SymbolCatalogue::symbol(name, 100);
    // An empty size would make the divisions below divide by zero.
    if (!symbol || symbol->size.isEmpty()) return false;
    // The tighter side decides: a 50 × 100 symbol in a 20 × 20 box gets min(0.4, 0.2) = 0.2 and is
    // drawn 10 × 20.
    const double scale = std::min(box.width() / symbol->size.width(), box.height() / symbol->size.height());
    const QSizeF size = symbol->size * scale;
    QTransform transform;
    // Points are scaled first and moved second, although the calls read the other way round, so
    // the offset is in the box's own units.
    transform.translate(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2);
    transform.scale(scale, scale);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(transform.map(symbol->path), color);
    painter.restore();
    return true;
}

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
    QPainterPath path;
    // A radius of 50 on a 40 × 20 rectangle becomes 10. The sides must not be negative, since
    // std::clamp needs an upper bound of at least 0.
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, color);
    painter.restore();
}

void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& color) {
    fillRounded(painter, rect, std::min(rect.width(), rect.height()) / 2, color);
}

double textWidth(const QFont& font, const QString& text) {
    // The advance can be fractional, so callers that need whole widget sizes round it up.
    return QFontMetricsF(font).horizontalAdvance(text);
}

double lineHeight(const QFont& font) {
    return QFontMetricsF(font).height();
}

void drawText(QPainter& painter, const QRectF& box, const QFont& font, const QColor& color,
              const QString& text, Qt::Alignment alignment) {
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(color);
    // Text that doesn't fit is clipped to the box, and line breaks are drawn as spaces.
    painter.drawText(box, static_cast<int>(alignment | Qt::TextSingleLine), displayedText(text));
    painter.restore();
}

void showWholeTextWhenCut(QWidget& widget, bool cut, const QString& whole) {
    // Made into markup from plain text: a tooltip that looks like markup is read as such.
    const QString tip = cut ? plainToolTip(whole) : QString();
    // Skips the work when nothing changed, so this can be called repeatedly; once the text fits
    // again, the empty tip clears the old one.
    if (tip != toolTipText(widget)) setToolTipText(widget, tip);
}

}  // namespace halvex
