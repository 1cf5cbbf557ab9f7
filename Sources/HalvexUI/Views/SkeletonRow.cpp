/*
 * Paints a faint loading row whose opacity follows the Shimmer around it. The constructor marks
 * the row so that the Shimmer repaints it, and each paint reads the opacity afresh.
 */
#include "HalvexUI/Views/SkeletonRow.h"

#include <QPainter>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/Shimmer.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

// The column of two bars is the tallest item: 8 + 4 + 6.
constexpr double columnHeight = 18, pad = 4;

}  // namespace

SkeletonRow::SkeletonRow(double width, QWidget* parent) : QWidget(parent), width_(width) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(columnHeight + 2 * pad));
    Shimmer::markPulsing(this);
}

QSize SkeletonRow::sizeHint() const {
    // The shapes and their gaps as paintEvent places them, 110 plus the first bar: a bar of 90.5
    // gives 201.
    return QSize(static_cast<int>(std::ceil(16 + 8 + width_ + 8 + 44 + 8 + 26)), height());
}

void SkeletonRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double pulse = Shimmer::opacityFor(this);
    painter.setOpacity(pulse);
    const QColor fill = scaledAlpha(primaryColor(appearanceOf(*this)), 0.09);
    const double middle = height() / 2.0;
    fillRounded(painter, QRectF(0, middle - 8, 16, 16), 4, fill);
    const double top = middle - columnHeight / 2;
    fillRounded(painter, QRectF(24, top, width_, 8), 3, fill);
    // Replaces the opacity rather than multiplying it, hence the pulse in the product: 0.45 gives
    // 0.27.
    painter.setOpacity(pulse * 0.6);
    fillRounded(painter, QRectF(24, top + 12, width_ * 0.55, 6), 3, fill);
    painter.setOpacity(pulse);
    // The last two shapes hang from the right edge, so extra width only widens the gap.
    const double right = width();
    fillRounded(painter, QRectF(right - 26, middle - 4, 26, 8), 3, fill);
    fillCapsule(painter, QRectF(right - 26 - 8 - 44, middle - 2, 44, 4), fill);
}

}  // namespace halvex
