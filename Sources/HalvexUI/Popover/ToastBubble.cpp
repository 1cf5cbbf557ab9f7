/*
 * Measures a text and paints it centred on an opaque rounded plate with a thin edge. Both setters
 * drop an unchanged value, then resize the widget to its size hint and ask for a repaint. The hint
 * and the painting both take the text's box from the same helper, with one font and one set of
 * flags, so the text wraps in painting as it was measured.
 */
#include "HalvexUI/Popover/ToastBubble.h"

#include <QFontMetricsF>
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

constexpr double padX = 12, padY = 6;
constexpr int flags = Qt::AlignCenter | Qt::TextWordWrap;

}  // namespace

ToastBubble::ToastBubble(QWidget* parent) : QWidget(parent) {
    // Clicks on the toast go to whatever lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ToastBubble::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    resize(sizeHint());
    update();
}

void ToastBubble::setAvailableWidth(int width) {
    if (width == availableWidth_) return;
    availableWidth_ = width;
    resize(sizeHint());
    update();
}

QRectF ToastBubble::textBox(double width) const {
    const QFontMetricsF metrics(toastFont());
    // The height of 1e6 leaves wrapping limited by width alone; the wrap width stays at least 1
    // even when the bubble is narrower than its padding.
    const QRectF wrapped =
        metrics.boundingRect(QRectF(0, 0, std::max(width - 2 * padX, 1.0), 1e6), flags, text_);
    // An empty text still gets the height of one line.
    return QRectF(padX, padY, width - 2 * padX, std::max(wrapped.height(), lineHeight(toastFont())));
}

QSize ToastBubble::sizeHint() const {
    // A text 100.3 wide asks for 125 (124.3 rounded up); with 90 available it wraps within 66.
    double width = std::ceil(textWidth(toastFont(), text_) + 2 * padX);
    if (availableWidth_ > 0) width = std::min(width, static_cast<double>(availableWidth_));
    return QSize(static_cast<int>(width), static_cast<int>(std::ceil(textBox(width).height() + 2 * padY)));
}

void ToastBubble::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(*this);
    const QColor primary = primaryColor(appearance);
    const QRectF box(rect());
    // One line is a capsule; more keep the one-line capsule's round ends.
    const double radius = std::min(box.height(), lineHeight(toastFont()) + 2 * padY) / 2;
    // The regular material: the window's colour, a shade lighter, and opaque, so that no
    // row under the toast shows through its text.
    QColor material = palette().color(QPalette::Window);
    material = appearance == Appearance::dark ? material.lighter(125) : material.lighter(104);
    material.setAlphaF(1.0);
    QPainterPath capsule;
    capsule.addRoundedRect(box, radius, radius);
    painter.fillPath(capsule, material);
    QPainterPath edge;
    // The 0.5 wide pen is centred on its path, so an inset of 0.25 keeps the whole stroke inside
    // the widget.
    edge.addRoundedRect(box.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25, radius - 0.25);
    painter.strokePath(edge, QPen(scaledAlpha(primary, 0.14), 0.5));
    painter.setFont(toastFont());
    painter.setPen(primary);
    painter.drawText(textBox(box.width()), flags, text_);
}

}  // namespace halvex
