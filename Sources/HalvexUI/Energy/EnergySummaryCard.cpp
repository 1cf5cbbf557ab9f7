/*
 * Puts a line of figures, a load bar and a caption inside a Surface and fills them from an
 * EnergySummary. The constructor creates the child widgets once; setSummary then changes their
 * texts, widths, colour and visibility in place. The card keeps no copy of the summary, so the
 * text getters read back what the child widgets hold.
 */
#include "HalvexUI/Energy/EnergySummaryCard.h"

#include <QHBoxLayout>
#include <QTextDocument>
#include <QVBoxLayout>

#include "HalvexUI/Drawing/AdaptiveColor.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Energy/Dot.h"
#include "HalvexUI/Energy/LoadBar.h"
#include "HalvexUI/Popover/TextLine.h"
#include "HalvexUI/Views/Surface.h"
#include "HalvexUI/Views/ToolTipText.h"

namespace halvex {

EnergySummaryCard::EnergySummaryCard(QWidget* parent) : QWidget(parent) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(5);
    value_ = new TextLine(SystemFont::font(19, FontWeight::semibold));
    label_ = new TextLine(SystemFont::font(10.5), TextLine::Tone::secondary);
    dot_ = new Dot;
    setToolTipText(
        *dot_, Qt::convertFromPlainText(QStringLiteral("Updates every 2 seconds while this screen is open")));
    detail_ = new TextLine(SystemFont::font(10.5, FontWeight::medium), TextLine::Tone::secondary);
    line->addWidget(value_, 0, Qt::AlignBaseline);
    line->addWidget(label_, 0, Qt::AlignBaseline);
    line->addWidget(dot_, 0, Qt::AlignVCenter);
    line->addSpacing(6);
    // The stretch takes the spare width, which keeps the detail at the trailing edge while value,
    // label and dot stay together at the leading one.
    line->addStretch(1);
    line->addWidget(detail_, 0, Qt::AlignBaseline);
    column->addLayout(line);

    bar_ = new LoadBar;
    column->addWidget(bar_);
    caption_ = new TextLine(SystemFont::font(9.5), TextLine::Tone::secondary, 0);
    column->addWidget(caption_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Surface(10, 14, content));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void EnergySummaryCard::setSummary(const EnergySummary& summary, bool loaded) {
    value_->setPlain(QString::fromStdString(summary.value));
    label_->setPlain(QString::fromStdString(summary.label));
    detail_->setPlain(QString::fromStdString(summary.detail));
    detail_->setVisible(!summary.detail.empty());
    // The figures keep their whole width; the label gives way when the line is short.
    value_->setMinimumWidth(value_->sizeHint().width());
    // Both minimum widths are taken after setPlain so that they follow the new texts; taken
    // earlier, they would belong to the previous figures.
    detail_->setMinimumWidth(detail_->sizeHint().width());
    dot_->setColor(loaded ? AdaptiveColor(Palette::green()) : AdaptiveColor::secondary());
    bar_->setFraction(summary.fill);
    // The hidden flag set here is what caption() goes by to tell whether there is a caption.
    caption_->setVisible(summary.caption.has_value());
    caption_->setPlain(summary.caption ? QString::fromStdString(*summary.caption) : QString());
}

QString EnergySummaryCard::value() const {
    return value_->text();
}
QString EnergySummaryCard::label() const {
    return label_->text();
}
QString EnergySummaryCard::detail() const {
    return detail_->text();
}
QString EnergySummaryCard::caption() const {
    // isHidden asks about the caption alone, so its text is also returned while the card is off
    // screen, where isVisible would be false.
    return caption_->isHidden() ? QString() : caption_->text();
}

}  // namespace halvex
