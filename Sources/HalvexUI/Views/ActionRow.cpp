/*
 * Lays out a row of icon tile, two-line text and optional trailing control, and draws the two
 * lines. New texts go two ways: to the text widget, which measures, cuts and names itself by them,
 * and to the trailing control, whose accessible description is the detail. Size hints, the cut
 * test and painting share the same two fonts, so they agree on what fits.
 */
#include "HalvexUI/Views/ActionRow.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Views/AccessibleTexts.h"
#include "HalvexUI/Views/IconTile.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

QFont titleFont() {
    return SystemFont::font(12, FontWeight::medium);
}

QFont detailFont() {
    return SystemFont::font(10);
}

}  // namespace

ActionRow::ActionRow(const QString& icon, const QColor& tint, const QString& title, const QString& detail,
                     QWidget* trailing, QWidget* parent)
    : QWidget(parent),
      tile_(new IconTile(icon, tint, 22)),
      text_(new RowText(title, detail)),
      trailing_(trailing) {
    // As the row's own layout, it makes each widget added below a child of the row, which is how
    // the row comes to own them.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(10);
    layout->addWidget(tile_, 0, Qt::AlignVCenter);
    // Only the text stretches: it takes the spare width and pushes the trailing control to the far
    // edge.
    layout->addWidget(text_, 1, Qt::AlignVCenter);
    if (trailing_) layout->addWidget(trailing_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    describeTrailing(detail);
}

void ActionRow::setTexts(const QString& title, const QString& detail) {
    text_->set(title, detail);
    describeTrailing(detail);
}

void ActionRow::describeTrailing(const QString& detail) {
    // The keys reach the row only on its control: the detail says what it does ("Charge to
    // 100% once") or why it cannot ("Needs the helper"), heard with it.
    if (trailing_) updateAccessibleDescription(*trailing_, detail);
}

void ActionRow::setTile(const QString& icon, const QColor& tint) {
    tile_->setSymbol(icon);
    tile_->setTint(tint);
}

QString ActionRow::shownDetail() const {
    return text_->shownDetail();
}

RowText::RowText(QString title, QString detail, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), detail_(std::move(detail)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height depends on the two fonts and not on the texts, so set() never has to change it.
    setFixedHeight(sizeHint().height());
    updateAccessibleName(*this, detail_.isEmpty() ? title_ : title_ + QStringLiteral(", ") + detail_);
}

void RowText::set(const QString& title, const QString& detail) {
    if (title == title_ && detail == detail_) return;
    title_ = title;
    detail_ = detail;
    updateAccessibleName(*this, detail_.isEmpty() ? title_ : title_ + QStringLiteral(", ") + detail_);
    // The preferred width follows the texts. The tooltip is refreshed as well, since a new text
    // may be cut without any resize.
    updateGeometry();
    refreshToolTip();
    update();
}

bool RowText::cut() const {
    // The hint rounds up, so at its preferred width nothing counts as cut: a text 80.3 wide asks
    // for 81, and is cut at 80.
    return textWidth(titleFont(), title_) > width() || textWidth(detailFont(), detail_) > width();
}

void RowText::refreshToolTip() {
    showWholeTextWhenCut(*this, cut(), title_ + QLatin1Char('\n') + detail_);
}

void RowText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshToolTip();
}

QSize RowText::sizeHint() const {
    const double width = std::max(textWidth(titleFont(), title_), textWidth(detailFont(), detail_));
    return QSize(static_cast<int>(std::ceil(width)),
                 static_cast<int>(std::ceil(lineHeight(titleFont()) + lineHeight(detailFont()))));
}

QSize RowText::minimumSizeHint() const {
    // The detail gives way to the trailing control: it is cut, never wrapped.
    return QSize(static_cast<int>(std::ceil(textWidth(titleFont(), title_) / 3)), sizeHint().height());
}

QString RowText::shownDetail() const {
    return QFontMetricsF(detailFont()).elidedText(detail_, Qt::ElideRight, width());
}

void RowText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance appearance = appearanceOf(*this);
    const double titleHeight = lineHeight(titleFont());
    const QString title = QFontMetricsF(titleFont()).elidedText(title_, Qt::ElideRight, width());
    drawText(painter, QRectF(0, 0, width(), titleHeight), titleFont(), primaryColor(appearance), title,
             Qt::AlignLeft | Qt::AlignVCenter);
    // The detail gets all the height below the title's line.
    drawText(painter, QRectF(0, titleHeight, width(), height() - titleHeight), detailFont(),
             secondaryColor(appearance), shownDetail(), Qt::AlignLeft | Qt::AlignVCenter);
}

}  // namespace halvex
