/*
 * Measures and paints a one-line pill button. The setters store state, then ask for a repaint, and
 * for a new layout where the width can change. sizeHint() and paintEvent() add up the same symbol,
 * text and chevron widths with the same gaps, so a change to one must be made in the other or the
 * content is no longer centred.
 */
#include "HalvexUI/Energy/ActionPill.h"

#include <QPainter>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double padX = 11, padY = 5, spacing = 3, symbolPoints = 11, chevronPoints = 7;
constexpr char chevronSymbol[] = "chevron.down";

QFont pillFont() {
    return SystemFont::font(11, FontWeight::semibold);
}

}  // namespace

ActionPill::ActionPill(const QString& text, AdaptiveColor tint, QWidget* parent)
    : QAbstractButton(parent), tint_(std::move(tint)) {
    // Read by its text, which a reader hears change in one event.
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ActionPill::setProminent(bool prominent) {
    if (prominent == prominent_) return;
    prominent_ = prominent;
    // sizeHint() does not depend on prominence, so a repaint is enough.
    update();
}

void ActionPill::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    updateGeometry();
    update();
}

void ActionPill::setChevron(bool shown, bool turned) {
    if (shown == chevron_ && turned == turned_) return;
    // Read before the fields change, so that a real flip of the open state is announced and
    // nothing else: turning a hidden chevron leaves accessibleOn() false.
    const bool wasOpen = accessibleOn();
    chevron_ = shown;
    turned_ = turned;
    updateGeometry();
    update();
    if (accessibleOn() != wasOpen) announceStateChange(*this, Trait::disclosure);
}

void ActionPill::setLabel(const QString& label) {
    if (label == text()) return;
    setText(label);
    updateGeometry();
    update();
}

QSize ActionPill::sizeHint() const {
    double width = textWidth(pillFont(), text());
    if (!symbol_.isEmpty()) {
        width += symbolSize(symbol_.toStdString(), symbolPoints, FontWeight::semibold).width();
        if (!text().isEmpty()) width += spacing;
    }
    if (chevron_) width += spacing + symbolSize(chevronSymbol, chevronPoints, FontWeight::bold).width();
    // Text 40 wide with a chevron 8 wide gives 40 + 3 + 8 + 22 = 73.
    return QSize(int(std::ceil(width + 2 * padX)), int(std::ceil(lineHeight(pillFont()) + 2 * padY)));
}

void ActionPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PillButton::Look look =
        PillButton::look(tint_.in(*this), prominent_, isDown(), appearanceOf(*this));
    painter.setOpacity(isEnabled() ? look.opacity : look.opacity * 0.5);
    fillCapsule(painter, QRectF(rect()), look.fill);
    // The content is centred as one run: symbol, text, chevron.
    const double natural = sizeHint().width() - 2 * padX;
    // At its natural size the pill starts its content at the side padding: for 73 wide, (73 - 51)
    // / 2 = 11.
    double x = (width() - natural) / 2;
    const double h = height();
    if (!symbol_.isEmpty()) {
        const QSizeF size = symbolSize(symbol_.toStdString(), symbolPoints, FontWeight::semibold);
        drawSymbol(painter, symbol_.toStdString(), symbolPoints, FontWeight::semibold,
                   QRectF(x, 0, size.width(), h), look.text);
        x += size.width() + (text().isEmpty() ? 0 : spacing);
    }
    const double textW = textWidth(pillFont(), text());
    // The extra point is left out of the advance below, so the chevron stays where sizeHint()
    // counted it.
    drawText(painter, QRectF(x, 0, textW + 1, h), pillFont(), look.text, text(),
             Qt::AlignLeft | Qt::AlignVCenter);
    x += textW;
    if (chevron_) {
        x += spacing;
        const QSizeF size = symbolSize(chevronSymbol, chevronPoints, FontWeight::bold);
        const QRectF box(x, 0, size.width(), h);
        painter.save();
        // Turned about the box's centre, the chevron flips without leaving its place; the restore
        // keeps the focus ring unturned.
        if (turned_) {
            painter.translate(box.center());
            painter.rotate(180);
            painter.translate(-box.center());
        }
        drawSymbol(painter, chevronSymbol, chevronPoints, FontWeight::bold, box, look.text);
        painter.restore();
    }
    ControlPaint::focusRing(painter, *this, QRectF(rect()), height() / 2.0);
}

}  // namespace halvex
