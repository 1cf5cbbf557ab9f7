/*
 * Paints a round button for one day and keeps whether that day is chosen. A click does not flip
 * the state by itself: whoever handles it must call setSelected.
 */
#include "HalvexUI/Settings/WeekdayButton.h"

#include <QPainter>

#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/ReadableTint.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Views/ControlPaint.h"

namespace halvex {

WeekdayButton::WeekdayButton(const QString& letter, QWidget* parent) : QAbstractButton(parent) {
    setText(letter);
    setFixedSize(side, side);
    setFont(SystemFont::font(10.5, FontWeight::semibold));
    setCursor(Qt::PointingHandCursor);
}

void WeekdayButton::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    // Announced after the field has changed, because accessibleOn answers from it. The early
    // return above keeps a repeated value from being announced.
    announceStateChange(*this, Trait::toggle);
    update();
}

void WeekdayButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::WindowText);
    QColor fill = primary;
    // A faint share of the text colour, so the unchosen circle follows light and dark palettes.
    fill.setAlphaF(0.07);
    painter.setPen(Qt::NoPen);
    painter.setBrush(selected_ ? fillUnderWhite(Palette::limit()) : fill);
    painter.drawEllipse(QRectF(rect()));
    painter.setPen(selected_ ? QColor(Qt::white) : primary);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
    ControlPaint::focusRing(painter, *this, QRectF(rect()), side / 2.0);
}

}  // namespace halvex
