/*
 * Paints a text button whose look follows one selected flag. The flag is separate from Qt's
 * checked state and a click does not change it; setSelected() does. Measuring and painting both
 * take their font from captionFont(), so the size fits the weight that is drawn.
 */
#include "HalvexUI/Analytics/MetricButton.h"

#include <QPainter>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double captionPoints = 10.5;
constexpr double padX = 8;
constexpr double padY = 3;

}  // namespace

MetricButton::MetricButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void MetricButton::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    // The two weights can differ in width, so the layout must ask for the size again; a repaint
    // alone could cut the semibold caption.
    updateGeometry();
    update();
}

QFont MetricButton::captionFont() const {
    return SystemFont::font(captionPoints, selected_ ? FontWeight::semibold : FontWeight::regular);
}

QSize MetricButton::sizeHint() const {
    const QFont font = captionFont();
    // Rounded up so that a fraction is not cut: a caption 40.2 wide plus 16 of padding gives 57.
    return QSize(static_cast<int>(std::ceil(textWidth(font, text()) + 2 * padX)),
                 static_cast<int>(std::ceil(lineHeight(font) + 2 * padY)));
}

void MetricButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(*this);
    const QRectF box(rect());
    if (selected_) {
        QColor fill = primaryColor(appearance);
        fill.setAlphaF(0.1f);
        fillCapsule(painter, box, fill);
    }
    drawText(painter, box, captionFont(), selected_ ? primaryColor(appearance) : secondaryColor(appearance),
             text());
}

}  // namespace halvex
