/*
 * Sizes and paints a short text on a tinted capsule, and can show the focus ring of another
 * control around itself.
 */
#include "HalvexUI/Views/PillLabel.h"

#include <QPainter>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/ReadableTint.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

// Used for the fill and passed to readableTint, so the text colour is fitted to the capsule
// actually painted.
constexpr double fillOpacity = 0.15;

QFont pillLabelFont() {
    return SystemFont::font(11, FontWeight::semibold);
}

}  // namespace

PillLabel::PillLabel(QString text, QColor tint, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), tint_(std::move(tint)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PillLabel::set(const QString& text, const QColor& tint) {
    if (text == text_ && tint == tint_) return;
    text_ = text;
    tint_ = tint;
    // A new text changes the width, so the layout must ask sizeHint again.
    updateGeometry();
    update();
}

QSize PillLabel::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(textWidth(pillLabelFont(), text_) + 22)),
                 static_cast<int>(std::ceil(lineHeight(pillLabelFont()) + 8)));
}

void PillLabel::setOpacity(double opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

void PillLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(opacity_);
    fillCapsule(painter, QRectF(rect()), scaledAlpha(tint_, fillOpacity));
    drawText(painter, QRectF(rect()), pillLabelFont(), readableTint(tint_, fillOpacity, appearanceOf(*this)),
             text_);
    // The ring follows the other control's focus but takes this label's outline. The pointer is
    // not owned, so that control has to stay alive while it is set here.
    if (focusOwner_) ControlPaint::focusRing(painter, *focusOwner_, QRectF(rect()), height() / 2.0);
}

}  // namespace halvex
