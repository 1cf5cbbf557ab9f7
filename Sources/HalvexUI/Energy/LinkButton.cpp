/*
 * Draws a text with a chevron after it and leaves clicking to QAbstractButton. sizeHint and
 * paintEvent add up the same font, gap, chevron size and focus padding, so they have to change
 * together. setLabel renews the text, the accessible name and the size.
 */
#include "HalvexUI/Energy/LinkButton.h"

#include <QPainter>
#include <cmath>

#include "HalvexUI/Drawing/ReadableTint.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Views/AccessibleTexts.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double spacing = 2, chevronPoints = 8;
constexpr char chevronSymbol[] = "chevron.right";

QFont textFont() {
    return SystemFont::font(10.5);
}

}  // namespace

LinkButton::LinkButton(const QString& text, QColor tint, QWidget* parent)
    : QAbstractButton(parent), tint_(std::move(tint)) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LinkButton::setLabel(const QString& label) {
    if (label == text()) return;
    setText(label);
    // The accessible name was set separately in the constructor, so it would keep the old words if
    // only the text changed.
    updateAccessibleName(*this, label);
    updateGeometry();
    update();
}

QSize LinkButton::sizeHint() const {
    const double chevron = symbolSize(chevronSymbol, chevronPoints, FontWeight::bold).width();
    // The single 1 is slack for the text. If the text is 60.4 wide, the chevron 5 and the padding
    // 3, then 60.4 + 2 + 5 + 1 + 6 gives 74.4, rounded up to 75.
    return QSize(int(std::ceil(textWidth(textFont(), text()) + spacing + chevron + 1 +
                               2 * ControlPaint::textFocusPadding)),
                 // Bare text keeps room round it for the focus ring, above and below as at the sides.
                 int(std::ceil(lineHeight(textFont()) + 2 * ControlPaint::textFocusPadding)));
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double pad = ControlPaint::textFocusPadding;
    ControlPaint::textFocusRing(painter, *this);
    // Set after the focus ring is drawn, so a press dims the text and chevron but not the ring.
    if (isDown()) painter.setOpacity(0.6);
    const double w = textWidth(textFont(), text());
    const QColor ink = readableTint(tint_, 0, appearanceOf(*this));
    drawText(painter, QRectF(pad, 0, w + 1, height()), textFont(), ink, text(),
             Qt::AlignLeft | Qt::AlignVCenter);
    const QSizeF size = symbolSize(chevronSymbol, chevronPoints, FontWeight::bold);
    drawSymbol(painter, chevronSymbol, chevronPoints, FontWeight::bold,
               QRectF(pad + w + spacing, 0, size.width(), height()), ink);
}

}  // namespace halvex
