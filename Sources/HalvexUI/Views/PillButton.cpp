#include "HalvexUI/Views/PillButton.h"

#include <QPainter>
#include <QTextDocument>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

QFont pillFont() {
    return SystemFont::font(11, FontWeight::semibold);
}

}  // namespace

PillButton::PillButton(const QString& text, QColor tint, bool prominent, QWidget* parent)
    : QAbstractButton(parent), tint_(std::move(tint)), prominent_(prominent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

PillButton::Look PillButton::look(const QColor& tint, bool prominent, bool pressed) {
    const double opacity = pressed ? 0.8 : 1.0;
    if (prominent) return Look{tint, Qt::white, opacity};
    return Look{scaledAlpha(tint, pressed ? 0.22 : 0.13), tint, opacity};
}

QSize PillButton::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(textWidth(pillFont(), text()) + 22)),
                 static_cast<int>(std::ceil(lineHeight(pillFont()) + 10)));
}

void PillButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Look l = look(tint_, prominent_, isDown());
    painter.setOpacity(isEnabled() ? l.opacity : l.opacity * 0.5);
    fillCapsule(painter, QRectF(rect()), l.fill);
    drawText(painter, QRectF(rect()), pillFont(), l.text, text());
}

IconButton::IconButton(QString symbol, const QString& accessibleText, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)) {
    setAccessibleName(accessibleText);
    // Plain text made into markup: a tooltip that looks like markup is read as such.
    setToolTip(Qt::convertFromPlainText(accessibleText));
    setFixedSize(26, 26);
    setAttribute(Qt::WA_Hover);
}

double IconButton::fillOpacity(bool pressed, bool hovering) {
    if (pressed) return 0.14;
    if (hovering) return 0.08;
    return 0;
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance appearance = appearanceOf(*this);
    const QColor primary = primaryColor(appearance);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scaledAlpha(primary, fillOpacity(isDown(), hovering_)));
    painter.drawEllipse(QRectF(0, 0, 26, 26));
    const QColor ink = hovering_ ? primary : secondaryColor(appearance);
    if (!drawSymbol(painter, symbol_.toStdString(), 12, FontWeight::medium, QRectF(0, 0, 26, 26), ink)) {
        drawText(painter, QRectF(0, 0, 26, 26), SystemFont::font(12, FontWeight::medium), ink, symbol_);
    }
}

void IconButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool IconButton::hitButton(const QPoint& pos) const {
    const QPointF d = QPointF(pos) - QPointF(13, 13);
    return d.x() * d.x() + d.y() * d.y() <= 13.0 * 13.0;
}

}  // namespace halvex
