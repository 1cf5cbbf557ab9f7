/*
 * Wraps a content widget in a padded card. The layout does the padding and takes the content in as
 * a child, while paintEvent only supplies the rectangle and colour to paintCard, which is static
 * and so can draw the same card without a Surface.
 */
#include "HalvexUI/Views/Surface.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Srgb.h"

namespace halvex {

Surface::Surface(double padding, double radius, QWidget* content, QWidget* parent)
    : QWidget(parent), radius_(radius), content_(content) {
    auto* layout = new QVBoxLayout(this);
    const int margin = static_cast<int>(std::lround(padding));
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(content_);
    // Only the horizontal policy is overridden; the content keeps its own say over height.
    content_->setSizePolicy(QSizePolicy::Expanding, content_->sizePolicy().verticalPolicy());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Surface::paintCard(QPainter& painter, const QRectF& rect, double radius, const QColor& primary) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(rect, radius, radius);
    painter.fillPath(card, scaledAlpha(primary, 0.045));
    // The edge is stroked inside the shape: half a line in from the rectangle.
    QPainterPath edge;
    // A 0.5 line reaches 0.25 to each side, so this inset keeps it within the card; the radius
    // shrinks equally to keep the corners concentric.
    edge.addRoundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25, radius - 0.25);
    painter.strokePath(edge, QPen(scaledAlpha(primary, 0.07), 0.5));
    painter.restore();
}

void Surface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCard(painter, QRectF(rect()), radius_, primaryColor(appearanceOf(*this)));
}

}  // namespace halvex
