/*
 * Draws a small capsule with a text and, while the limit is holding, a pause symbol before it.
 * setLimit turns the limit into a LimitBadgeLook, and sizeHint, color and paintEvent work from
 * that stored look. The measuring and the drawing use the same font, paddings and symbol size, so
 * a change to one has to be made in the other.
 */
#include "HalvexUI/Energy/LimitBadge.h"

#include <QPainter>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/ReadableTint.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double fillOpacity = 0.15;
constexpr double badgePadX = 4, badgePadY = 1, badgeSpacing = 2, badgeSymbolPoints = 6.5;
constexpr char pauseSymbol[] = "pause.fill";

QFont labelFont() {
    return SystemFont::font(8.5, FontWeight::bold);
}

}  // namespace

LimitBadge::LimitBadge(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LimitBadge::setLimit(const ActiveLimit& limit) {
    LimitBadgeLook look = LimitBadgeLook::make(limit);
    // These are the fields that the size and the painting read, so an equal look needs neither a
    // new layout nor a repaint.
    if (look.text == look_.text && look.held == look_.held && look.lifted == look_.lifted) return;
    look_ = std::move(look);
    updateGeometry();
    update();
}

QColor LimitBadge::color() const {
    return look_.lifted ? secondaryColor(appearanceOf(*this)) : Palette::blue();
}

QSize LimitBadge::sizeHint() const {
    double width = textWidth(labelFont(), QString::fromStdString(look_.text));
    if (look_.held)
        width += symbolSize(pauseSymbol, badgeSymbolPoints, FontWeight::bold).width() + badgeSpacing;
    // With a text 20.3 wide and a symbol 5 wide, 20.3 + 5 + 2 + 8 gives 35.3, rounded up to 36 so
    // the text is not cut.
    return QSize(int(std::ceil(width + 2 * badgePadX)),
                 int(std::ceil(lineHeight(labelFont()) + 2 * badgePadY)));
}

void LimitBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = color();
    fillCapsule(painter, QRectF(rect()), scaledAlpha(tint, fillOpacity));
    const QColor ink = readableTint(tint, fillOpacity, appearanceOf(*this));
    double x = badgePadX;
    if (look_.held) {
        const QSizeF size = symbolSize(pauseSymbol, badgeSymbolPoints, FontWeight::bold);
        drawSymbol(painter, pauseSymbol, badgeSymbolPoints, FontWeight::bold,
                   QRectF(x, 0, size.width(), height()), ink);
        x += size.width() + badgeSpacing;
    }
    // The extra point lets the text reach slightly into the trailing padding, as slack against
    // rounding in its measured width.
    drawText(painter, QRectF(x, 0, width() - x - badgePadX + 1, height()), labelFont(), ink,
             QString::fromStdString(look_.text), Qt::AlignLeft | Qt::AlignVCenter);
}

}  // namespace halvex
