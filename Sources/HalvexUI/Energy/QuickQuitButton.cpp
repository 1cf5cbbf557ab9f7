/*
 * Paints a row's quit control with one of two faces, a bare cross or a labelled red capsule, and
 * sizes the widget to the face shown. setArmed and setRowHovered store the state and ask for a
 * repaint; sizeHint and paintEvent read it back. Clicks are left to the base class, so whoever
 * owns the button decides when it arms.
 */
#include "HalvexUI/Energy/QuickQuitButton.h"

#include <QPainter>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/ReadableTint.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Views/AccessibleTexts.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr char crossSymbol[] = "xmark.circle.fill";

QFont labelFont() {
    return SystemFont::font(10.5, FontWeight::semibold);
}

}  // namespace

QuickQuitButton::QuickQuitButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Quit"));
}

void QuickQuitButton::setArmed(bool armed, const QString& label, const QString& help) {
    // Each change of the name is announced: set only when it changes.
    const QString name = armed ? label : help;
    updateAccessibleName(*this, name);
    // The name is updated before this return because `help` can change while the state and the
    // label stay the same.
    if (armed == armed_ && label == text()) return;
    armed_ = armed;
    setText(label);
    // sizeHint reads both armed_ and the text, so the size is fixed again only after both are set.
    setFixedSize(sizeHint());
    update();
}

void QuickQuitButton::setRowHovered(bool hovered) {
    if (hovered == rowHovered_) return;
    rowHovered_ = hovered;
    update();
}

QSize QuickQuitButton::sizeHint() const {
    if (!armed_) return QSize(20, 24);
    // The extra 18 and 8 leave 9 points on each side of the text and 4 above and below it.
    return QSize(int(std::ceil(textWidth(labelFont(), text()) + 18)),
                 int(std::ceil(lineHeight(labelFont()) + 8)));
}

void QuickQuitButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (armed_) {
        fillCapsule(painter, QRectF(rect()), fillUnderWhite(Palette::red()));
        drawText(painter, QRectF(rect()), labelFont(), Qt::white, text());
    } else {
        const QColor ink =
            rowHovered_ ? Palette::red() : scaledAlpha(secondaryColor(appearanceOf(*this)), 0.7);
        drawSymbol(painter, crossSymbol, 14, FontWeight::regular, QRectF(rect()), ink);
    }
    ControlPaint::focusRing(painter, *this, QRectF(rect()), armed_ ? height() / 2.0 : ControlPaint::radius);
}

}  // namespace halvex
