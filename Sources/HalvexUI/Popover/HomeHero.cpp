/*
 * Builds the card once, with a text column on the left and the battery glyph on the right, and
 * afterwards only pushes new values into those widgets. The content setter is the one way in: it
 * compares with the content it last stored and leaves the widgets alone when nothing changed. The
 * constructor fills the first values through it as well.
 */
#include "HalvexUI/Popover/HomeHero.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "HalvexUI/Popover/TextLine.h"
#include "HalvexUI/Views/Surface.h"

namespace halvex {

HomeHero::HomeHero(QWidget* parent) : QWidget(parent) {
    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    // The figure and its "%" share the first text baseline.
    auto* figure = new QHBoxLayout;
    figure->setContentsMargins(0, 0, 0, 0);
    figure->setSpacing(1);
    percent_ = new TextLine(SystemFont::font(34, FontWeight::bold));
    auto* sign = new TextLine(SystemFont::font(16, FontWeight::semibold), TextLine::Tone::secondary);
    sign->setPlain(QStringLiteral("%"));
    figure->addWidget(percent_, 0, Qt::AlignBottom);
    auto* signBox = new QVBoxLayout;
    signBox->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes the sign to the bottom of its box, so the spacing below it alone decides
    // its height above the edge.
    signBox->addStretch(1);
    signBox->addWidget(sign);
    // The percent sign's baseline sits on the figure's: its descent above the figure's.
    const int lift = QFontMetrics(percent_->font()).descent() - QFontMetrics(sign->font()).descent();
    // With descents of 8 for the figure and 4 for the sign, the sign is raised by 4. A negative
    // difference adds no space.
    signBox->addSpacing(std::max(lift, 0));
    figure->addLayout(signBox);
    figure->addStretch(1);
    column->addLayout(figure);
    headline_ = new TextLine(SystemFont::font(11.5, FontWeight::semibold));
    subline_ = new TextLine(SystemFont::font(10.5), TextLine::Tone::secondary);
    column->addWidget(headline_);
    column->addWidget(subline_);
    // The column takes the spare width, which keeps the glyph at the trailing edge.
    row->addLayout(column, 1);

    glyph_ = new BatteryGlyph(78, 36);
    row->addWidget(glyph_, 0, Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Surface(12, 14, inner));
    // Default content would equal the untouched member and the setter would return early. The
    // impossible -1 makes them differ, so the widgets get their first values.
    content_.percentage = -1;
    setContent({});
}

void HomeHero::setContent(const Content& content) {
    if (content == content_) return;
    content_ = content;
    percent_->setPlain(QString::number(content.percentage));
    headline_->setPlain(content.headline);
    subline_->setPlain(content.subline);
    glyph_->setState(content.glyph);
}

}  // namespace halvex
