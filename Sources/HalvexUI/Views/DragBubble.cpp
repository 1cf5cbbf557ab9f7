/*
 * Measures a value's text, sizes a capsule to fit and paints both in the parent's appearance.
 * showAt() stores the text and geometry, and paintEvent() draws from that stored text with the
 * same bubbleFont(), so the measured size fits what is drawn.
 */
#include "HalvexUI/Views/DragBubble.h"

#include <QPainter>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

QFont bubbleFont() {
    return SystemFont::font(10, FontWeight::bold);
}

}  // namespace

DragBubble::DragBubble(QWidget* parent) : QWidget(parent) {
    // Pointer events pass through to the control being dragged underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void DragBubble::showAt(const QString& text, const QRectF& anchor, double above) {
    text_ = text;
    const double width = std::ceil(textWidth(bubbleFont(), text) + 12);
    const double height = std::ceil(lineHeight(bubbleFont()) + 4);
    // With a width of 40, an anchor centred at 100 puts the left edge at 80.
    setGeometry(static_cast<int>(std::lround(anchor.center().x() - width / 2)),
                static_cast<int>(std::lround(anchor.top() - above)), static_cast<int>(width),
                static_cast<int>(height));
    raise();
    show();
    // Moving the bubble alone need not repaint it, so new text asks for that itself.
    update();
}

void DragBubble::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance appearance = appearanceOf(*this);
    // A translucent material: the window colour, mostly opaque.
    fillCapsule(painter, QRectF(rect()), scaledAlpha(paletteFor(appearance).color(QPalette::Window), 0.92));
    fillCapsule(painter, QRectF(rect()), scaledAlpha(primaryColor(appearance), 0.06));
    drawText(painter, QRectF(rect()), bubbleFont(), primaryColor(appearance), text_);
}

}  // namespace halvex
