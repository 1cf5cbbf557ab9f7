#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <string_view>

class QWidget;

#include "HalvexUI/Drawing/SystemFont.h"

namespace halvex {

/// The size of the catalogue symbol `name` at `points`; empty when the
/// catalogue has no such symbol.
QSizeF symbolSize(std::string_view name, double points, FontWeight weight);
/// Fills the symbol `name` centred in `box` in `color`; draws nothing (and
/// returns false) when the catalogue has no such symbol.
bool drawSymbol(QPainter& painter, std::string_view name, double points, FontWeight weight, const QRectF& box,
                const QColor& color);
/// Fills the symbol scaled to fit `box` with its aspect ratio kept.
bool drawSymbolFitted(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color);
/// Fills a capsule (a rounded rectangle whose ends are half circles).
void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& color);
/// Fills a rounded rectangle of corner radius `radius`.
void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color);
/// Width of `text` in `font`, in points.
double textWidth(const QFont& font, const QString& text);
/// Height of a line of `font`, in points.
double lineHeight(const QFont& font);
/// Gives `widget` the whole of a text it shows cut as its tooltip, or no tooltip
/// when nothing is cut. `whole` is plain text.
void showWholeTextWhenCut(QWidget& widget, bool cut, const QString& whole);
/// Draws `text` in `font` and `color` in `box`, aligned by `alignment`, on one line.
void drawText(QPainter& painter, const QRectF& box, const QFont& font, const QColor& color,
              const QString& text, Qt::Alignment alignment = Qt::AlignCenter);

}  // namespace halvex
