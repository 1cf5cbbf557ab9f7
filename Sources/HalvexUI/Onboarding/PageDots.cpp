/*
 * Draws a row of capsules and reports the index of the one a mouse button is released over.
 * Painting and hit testing share dotRect, so the clickable areas move along when the long dot
 * changes. A click leaves current_ alone; the owner answers it through setCurrent.
 */
#include "HalvexUI/Onboarding/PageDots.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/AccessibleTexts.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double dotHeight = 6, shortWidth = 6, longWidth = 18, spacing = 6, reach = 5;

}  // namespace

PageDots::PageDots(int count, std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent), count_(count), onSelect_(std::move(onSelect)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(accessibleText(current_, count_));
}

QString PageDots::accessibleText(int index, int count) {
    return QStringLiteral("Step %1 of %2").arg(index + 1).arg(count);
}

void PageDots::setCurrent(int index) {
    if (index == current_) return;
    current_ = index;
    updateAccessibleName(*this, accessibleText(current_, count_));
    update();
}

QSize PageDots::sizeHint() const {
    // One dot is long whichever is current, so the size is constant: four pages need 18 + 3 × 12 +
    // 10 = 64 by 16.
    const double width = longWidth + (count_ - 1) * (shortWidth + spacing) + 2 * reach;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(dotHeight + 2 * reach));
}

QRectF PageDots::dotRect(int index) const {
    double x = reach;
    // With dot 1 current, dot 2 starts at 5 + 12 + 24 = 41.
    for (int i = 0; i < index; ++i) x += (i == current_ ? longWidth : shortWidth) + spacing;
    return QRectF(x, (height() - dotHeight) / 2, index == current_ ? longWidth : shortWidth, dotHeight);
}

int PageDots::pageAt(QPointF point) const {
    for (int i = 0; i < count_; ++i) {
        // Dots are 6 apart and reach 5 each way, so neighbours overlap by 4; the lower index wins
        // there.
        if (dotRect(i).adjusted(-reach, -reach, reach, reach).contains(point)) return i;
    }
    return -1;
}

void PageDots::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor faint = scaledAlpha(primaryColor(appearanceOf(*this)), 0.18);
    for (int i = 0; i < count_; ++i)
        fillCapsule(painter, dotRect(i), i == current_ ? Palette::green() : faint);
}

void PageDots::mousePressEvent(QMouseEvent* event) {
    // An ignored press would pass to the parent, and the release would go there too.
    event->accept();
}

void PageDots::mouseReleaseEvent(QMouseEvent* event) {
    const int page = pageAt(event->position());
    if (page >= 0 && onSelect_) onSelect_(page);
}

}  // namespace halvex
