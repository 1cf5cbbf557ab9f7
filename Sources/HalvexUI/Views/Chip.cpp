/*
 * Draws a small capsule label with an optional symbol, and a hairline divider. For the chip,
 * contentSize is the one measure: sizeHint rounds it up for the layout and paintEvent centres the
 * capsule by it, so the two must keep using the same fonts, paddings and spacing. A change through
 * set refreshes the accessible name, the layout and the picture together.
 */
#include "HalvexUI/Views/Chip.h"

#include <QPainter>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/ReadableTint.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/AccessibleTexts.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double symbolPoints = 8.5, textPoints = 10, chipSpacing = 3, padX = 7, padY = 3, fillOpacity = 0.14;

QFont chipFont() {
    return SystemFont::font(textPoints, FontWeight::semibold);
}

}  // namespace

Chip::Chip(QString text, std::optional<QString> systemImage, AdaptiveColor color, QWidget* parent)
    : QWidget(parent),
      text_(std::move(text)),
      systemImage_(std::move(systemImage)),
      color_(std::move(color)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void Chip::set(const QString& text, const std::optional<QString>& systemImage, const AdaptiveColor& color) {
    // Unchanged values stop here, which spares a new layout and a repaint.
    if (text == text_ && systemImage == systemImage_ && color == color_) return;
    text_ = text;
    systemImage_ = systemImage;
    color_ = color;
    updateAccessibleName(*this, text_);
    // The size policy is fixed, so a longer text gets its room only if the layout asks for the
    // size hint again.
    updateGeometry();
    update();
}

QSizeF Chip::contentSize() const {
    double width = textWidth(chipFont(), text_);
    double height = lineHeight(chipFont());
    if (systemImage_) {
        const QSizeF symbol = symbolSize(systemImage_->toStdString(), symbolPoints, FontWeight::bold);
        // A symbol that measures empty takes neither width nor spacing. With text 30 wide and a
        // symbol 8 wide the chip is 30 + 8 + 3 + 14 = 55 wide, without the symbol 44.
        if (!symbol.isEmpty()) {
            width += symbol.width() + chipSpacing;
            height = std::max(height, symbol.height());
        }
    }
    return QSizeF(width + 2 * padX, height + 2 * padY);
}

QSize Chip::sizeHint() const {
    const QSizeF size = contentSize();
    return QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor color = color_.in(*this);
    const QSizeF size = contentSize();
    // The widget is rounded up to whole points, so the capsule is centred in what can be a
    // fraction more than it needs.
    const QRectF capsule((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                         size.height());
    fillCapsule(painter, capsule, scaledAlpha(color, fillOpacity));
    const QColor ink = readableTint(color, fillOpacity, appearanceOf(*this));
    double x = capsule.left() + padX;
    if (systemImage_) {
        const QSizeF symbol = symbolSize(systemImage_->toStdString(), symbolPoints, FontWeight::bold);
        if (!symbol.isEmpty()) {
            drawSymbol(painter, systemImage_->toStdString(), symbolPoints, FontWeight::bold,
                       QRectF(x, capsule.top(), symbol.width(), capsule.height()), ink);
            x += symbol.width() + chipSpacing;
        }
    }
    // What remains between x and the right padding is just the text's measured width, as
    // contentSize added up the same parts.
    drawText(painter, QRectF(x, capsule.top(), capsule.right() - padX - x, capsule.height()), chipFont(), ink,
             text_, Qt::AlignLeft | Qt::AlignVCenter);
}

DividerLine::DividerLine(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DividerLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The widget is 1 high but the line fills its upper half only.
    painter.fillRect(QRectF(0, 0, width(), 0.5), scaledAlpha(primaryColor(appearanceOf(*this)), 0.07));
}

}  // namespace halvex
