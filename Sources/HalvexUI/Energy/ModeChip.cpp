/*
 * Draws a rounded choice button whose fill, title weight and title colour follow the selected
 * state. The owner sets that state through setSelected; a click does not change it here. The size
 * hints tell the layout how far the chip may be squeezed, and paintEvent fits the title into the
 * width it is given.
 */
#include "HalvexUI/Energy/ModeChip.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/ReadableTint.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double padX = 5, padY = 4, radius = 7, points = 10.5, smallest = 0.8;

QFont titleFont(bool selected, double scale = 1.0) {
    return SystemFont::font(points * scale, selected ? FontWeight::semibold : FontWeight::regular);
}

}  // namespace

ModeChip::ModeChip(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ModeChip::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    // Comes after selected_ is stored, so anything that reads the chip in response finds the new
    // state.
    announceStateChange(*this, Trait::choice);
    update();
}

QSize ModeChip::sizeHint() const {
    // Measured in the semibold font even when unselected, so choosing a chip does not change its
    // size.
    return QSize(int(std::ceil(textWidth(titleFont(true), text()) + 2 * padX)),
                 int(std::ceil(lineHeight(titleFont(true)) + 2 * padY)));
}

QSize ModeChip::minimumSizeHint() const {
    // Only the title is scaled, not the padding: a title 50 wide needs 50 * 0.8 + 10, so 50 points
    // instead of 60.
    return QSize(int(std::ceil(textWidth(titleFont(true), text()) * smallest + 2 * padX)),
                 sizeHint().height());
}

void ModeChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = primaryColor(appearanceOf(*this));
    // Set before the first drawing, so fill and title fade together on a disabled chip.
    if (!isEnabled()) painter.setOpacity(0.45);
    fillRounded(painter, QRectF(rect()), radius,
                selected_ ? fillUnderWhite(Palette::blue()) : scaledAlpha(primary, 0.07));
    // The title shrinks down to 80 % before it is cut.
    const double room = width() - 2 * padX;
    const double full = textWidth(titleFont(selected_), text());
    // With room for 50, a title 55 wide is scaled to about 0.91 and fits. One 80 wide would need
    // 0.625, stops at 0.8 and is elided below. The test for a positive width avoids dividing by
    // zero on an empty title.
    const double scale = full > room && full > 0 ? std::max(smallest, room / full) : 1.0;
    const QFont font = titleFont(selected_, scale);
    const QString title = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, room);
    drawText(painter, QRectF(rect()).adjusted(padX, 0, -padX, 0), font,
             selected_ ? QColor(Qt::white) : primary, title);
    ControlPaint::focusRing(painter, *this, QRectF(rect()), radius);
}

}  // namespace halvex
