/*
 * Paints a text button by hand from a chevron symbol and a label. The size hint and the painting
 * lay out the same run of padding, chevron, gap, text and padding from shared constants and
 * helpers, so a change to one must be made in the other or the label no longer fits.
 */
#include "HalvexUI/Popover/BackButton.h"

#include <QPainter>
#include <cmath>

#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/ReadableTint.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double chevronPoints = 11;
constexpr double chevronGap = 3;

QFont labelFont() {
    return SystemFont::font(12, FontWeight::medium);
}

QSizeF chevronSize() {
    return symbolSize("chevron.left", chevronPoints, FontWeight::bold);
}

}  // namespace

BackButton::BackButton(QWidget* parent) : QAbstractButton(parent) {
    setText(QStringLiteral("Back"));
    // Held at its size hint, so the clickable area ends with the label and does not stretch across
    // the header.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize BackButton::sizeHint() const {
    const double width = chevronSize().width() + chevronGap + textWidth(labelFont(), text()) +
                         2 * ControlPaint::textFocusPadding;
    // Bare text keeps room round it for the focus ring, above and below as at the sides.
    const double height =
        std::max(chevronSize().height(), lineHeight(labelFont())) + 2 * ControlPaint::textFocusPadding;
    // Rounded up, since rounding 58.2 down to 58 would clip the text.
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void BackButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double pad = ControlPaint::textFocusPadding;
    // Drawn before the opacity drops, so a press dims the chevron and label but not the ring.
    ControlPaint::textFocusRing(painter, *this);
    if (isDown()) painter.setOpacity(0.6);
    const QSizeF chevron = chevronSize();
    const QColor ink = readableTint(Palette::blue(), 0, appearanceOf(*this));
    drawSymbol(painter, "chevron.left", chevronPoints, FontWeight::bold,
               QRectF(pad, 0, chevron.width(), height()), ink);
    const double left = pad + chevron.width() + chevronGap;
    drawText(painter, QRectF(left, 0, width() - pad - left, height()), labelFont(), ink, text(),
             Qt::AlignLeft | Qt::AlignVCenter);
}

}  // namespace halvex
