/*
 * Shows the current chart range as text with a chevron and opens a menu of ranges on a click. A
 * pick only calls the choose callback; the stored range and the button's text follow when
 * setRange() is called. The entries are made once, in the order of allChartRanges, and setRange()
 * finds the one to check by that order.
 */
#include "HalvexUI/Analytics/RangeMenuButton.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/MenuPopup.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double labelPoints = 10.5;
constexpr double chevronPoints = 7;
constexpr double spacing = 2;

QFont labelFont() {
    return SystemFont::font(labelPoints, FontWeight::semibold);
}

QSizeF chevronSize() {
    return symbolSize("chevron.down", chevronPoints, FontWeight::bold);
}

}  // namespace

RangeMenuButton::RangeMenuButton(ChartRange range, std::function<void(ChartRange)> choose, QWidget* parent)
    : QAbstractButton(parent), range_(range), menu_(new QMenu(this)) {
    setText(QString::fromStdString(label(range)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // The current range is the checked entry: the menu opens on it, and a reader hears it as
    // the chosen one.
    auto* choices = new QActionGroup(menu_);
    // Picking an entry moves the check mark to it before its handler runs. Picking the entry
    // already checked leaves it checked and still calls choose.
    choices->setExclusive(true);
    for (const ChartRange option : allChartRanges) {
        QAction* action = menu_->addAction(QString::fromStdString(label(option)));
        action->setCheckable(true);
        action->setChecked(option == range);
        choices->addAction(action);
        // A pick sends triggered but setChecked() does not, so setRange() can move the check mark
        // without calling choose again. With an empty callback a pick calls nothing.
        connect(action, &QAction::triggered, this, [choose, option] {
            if (choose) choose(option);
        });
        items_.push_back(action);
    }
    connect(this, &QAbstractButton::clicked, this,
            // Just under the text, past the ring's room below it.
            [this] {
                popUpMenu(*menu_, *this,
                          mapToGlobal(QPoint(0, height() - int(ControlPaint::textFocusPadding) + 2)));
            });
}

void RangeMenuButton::setRange(ChartRange range) {
    if (range == range_) return;
    range_ = range;
    // The new text has to be in place before updateGeometry(), since sizeHint() measures text().
    setText(QString::fromStdString(label(range)));
    for (std::size_t index = 0; index < items_.size(); ++index)
        items_[index]->setChecked(allChartRanges[index] == range);
    updateGeometry();
    update();
}

QSize RangeMenuButton::sizeHint() const {
    const QFont font = labelFont();
    const QSizeF chevron = chevronSize();
    // If the padding were 3, a text 30.4 wide with a chevron 6 wide would need 30.4 + 2 + 6 + 6,
    // rounded up to 45.
    return QSize(static_cast<int>(std::ceil(textWidth(font, text()) + spacing + chevron.width() +
                                            2 * ControlPaint::textFocusPadding)),
                 // Bare text keeps room round it for the focus ring, above and below as at the sides.
                 static_cast<int>(std::ceil(std::max(lineHeight(font), chevron.height()) +
                                            2 * ControlPaint::textFocusPadding)));
}

void RangeMenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double pad = ControlPaint::textFocusPadding;
    ControlPaint::textFocusRing(painter, *this);
    const QColor ink = secondaryColor(appearanceOf(*this));
    const QFont font = labelFont();
    // Positions follow the sum in sizeHint(): padding, text, spacing, chevron, padding. Measuring
    // with another font here would make the chevron overlap the text or drift away from it.
    const double textEnd = pad + textWidth(font, text());
    drawText(painter, QRectF(pad, 0, textEnd - pad, height()), font, ink, text(),
             Qt::AlignLeft | Qt::AlignVCenter);
    const QSizeF chevron = chevronSize();
    drawSymbol(painter, "chevron.down", chevronPoints, FontWeight::bold,
               QRectF(textEnd + spacing, 0, chevron.width(), height()), ink);
}

}  // namespace halvex
