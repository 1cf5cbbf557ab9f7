/*
 * Lays out and paints a settings row without a layout object: the tile and the switch are child
 * widgets placed on each resize, and the texts are painted between them. The text box is the
 * shared measure: painting, the shown detail and the test for cut texts all take their width from
 * it. Whatever changes the texts or the width must therefore also refresh the tooltip, as both the
 * text setter and the resize handler do.
 */
#include "HalvexUI/Popover/CompactToggle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Views/IconTile.h"
#include "HalvexUI/Views/ToggleSwitch.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double tileSide = 22;
constexpr double toggleSpacing = 9;

QFont titleFont() {
    return SystemFont::font(11.5, FontWeight::medium);
}

QFont detailFont() {
    return SystemFont::font(9.5);
}

}  // namespace

CompactToggle::CompactToggle(const QString& icon, const QColor& tint, std::function<void(bool)> onToggle,
                             QWidget* parent)
    : QWidget(parent),
      tile_(new IconTile(icon, tint, tileSide, this)),
      switch_(new ToggleSwitch(ToggleSwitch::Size::mini, std::move(onToggle), this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CompactToggle::setTexts(const QString& title, const std::optional<QString>& detail) {
    if (title == title_ && detail == detail_) return;
    // Gaining or losing the detail line changes the row's height, so the parent layout is told;
    // new words in an existing line need only a repaint.
    const bool heightChanges = detail.has_value() != detail_.has_value();
    title_ = title;
    detail_ = detail;
    // The switch is the row's one control: assistive tools read the row's title as its name.
    switch_->setAccessibleName(title_);
    if (heightChanges) updateGeometry();
    refreshToolTip();
    update();
}

bool CompactToggle::cut() const {
    // Measured with the fonts the painting uses, so the tooltip agrees with the ellipsis on
    // screen.
    const double room = textBox().width();
    return textWidth(titleFont(), title_) > room || (detail_ && textWidth(detailFont(), *detail_) > room);
}

void CompactToggle::refreshToolTip() {
    showWholeTextWhenCut(*this, cut(), detail_ ? title_ + QLatin1Char('\n') + *detail_ : title_);
}

void CompactToggle::setOn(bool on) {
    switch_->setOn(on);
}

QSize CompactToggle::sizeHint() const {
    const double text = lineHeight(titleFont()) + (detail_ ? lineHeight(detailFont()) : 0);
    // The preferred width follows the title alone; a longer detail does not widen the row and is
    // cut instead.
    const double width =
        tileSide + toggleSpacing + textWidth(titleFont(), title_) + toggleSpacing + switch_->width();
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(std::max(tileSide, text))));
}

QSize CompactToggle::minimumSizeHint() const {
    // The texts give way to the switch: they are cut, never wrapped.
    return QSize(static_cast<int>(tileSide + 2 * toggleSpacing) + switch_->width(), sizeHint().height());
}

QRectF CompactToggle::textBox() const {
    const double left = tileSide + toggleSpacing;
    // The text gets what the tile, the switch and a gap on either side leave: a row 200 wide with
    // a switch of 30 gives 200 - 31 - 9 - 30 = 130. The clamp keeps the width from going negative
    // in a very narrow row.
    return QRectF(left, 0, std::max(0.0, width() - left - toggleSpacing - switch_->width()), height());
}

QString CompactToggle::shownDetail() const {
    return detail_ ? QFontMetricsF(detailFont()).elidedText(*detail_, Qt::ElideRight, textBox().width())
                   : QString();
}

void CompactToggle::resizeEvent(QResizeEvent*) {
    // Rounded to a whole pixel: in a row 31 high the tile's offset of 4.5 becomes 5.
    tile_->move(0, static_cast<int>(std::lround((height() - tileSide) / 2)));
    switch_->move(width() - switch_->width(), (height() - switch_->height()) / 2);
    refreshToolTip();
}

void CompactToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance appearance = appearanceOf(*this);
    const QRectF box = textBox();
    const double titleHeight = lineHeight(titleFont());
    const double detailHeight = detail_ ? lineHeight(detailFont()) : 0;
    // The lines are centred as one block. Without a detail its height counts as 0, which centres
    // the title by itself.
    const double top = (height() - titleHeight - detailHeight) / 2;
    const QString title = QFontMetricsF(titleFont()).elidedText(title_, Qt::ElideRight, box.width());
    drawText(painter, QRectF(box.left(), top, box.width(), titleHeight), titleFont(),
             primaryColor(appearance), title, Qt::AlignLeft | Qt::AlignVCenter);
    if (detail_)
        drawText(painter, QRectF(box.left(), top + titleHeight, box.width(), detailHeight), detailFont(),
                 secondaryColor(appearance), shownDetail(), Qt::AlignLeft | Qt::AlignVCenter);
}

}  // namespace halvex
