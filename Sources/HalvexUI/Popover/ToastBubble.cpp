#include "HalvexUI/Popover/ToastBubble.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

QFont toastFont() {
    return SystemFont::font(11, FontWeight::medium);
}

}  // namespace

ToastBubble::ToastBubble(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ToastBubble::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    resize(sizeHint());
    update();
}

QSize ToastBubble::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(textWidth(toastFont(), text_) + 24)),
                 static_cast<int>(std::ceil(lineHeight(toastFont()) + 12)));
}

void ToastBubble::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(*this);
    const QColor primary = primaryColor(appearance);
    const QRectF box(rect());
    const double radius = box.height() / 2;
    // The regular material: the window's colour, nearly opaque, a shade lighter.
    QColor material = palette().color(QPalette::Window);
    material = appearance == Appearance::dark ? material.lighter(125) : material.lighter(104);
    material.setAlphaF(0.96);
    QPainterPath capsule;
    capsule.addRoundedRect(box, radius, radius);
    painter.fillPath(capsule, material);
    QPainterPath edge;
    edge.addRoundedRect(box.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25, radius - 0.25);
    painter.strokePath(edge, QPen(scaledAlpha(primary, 0.14), 0.5));
    drawText(painter, box, toastFont(), primary, text_);
}

}  // namespace halvex
