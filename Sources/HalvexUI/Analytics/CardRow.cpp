/*
 * Puts a title and a value at opposite ends of one line. The texts are held only by the two
 * labels, and the getters read them back from there.
 */
#include "HalvexUI/Analytics/CardRow.h"

#include <QHBoxLayout>

#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Popover/TextLine.h"

namespace halvex {

CardRow::CardRow(QWidget* parent)
    : QWidget(parent),
      title_(new TextLine(SystemFont::font(11), TextLine::Tone::secondary)),
      value_(plainLabel(QString(), SystemFont::font(11, FontWeight::medium))) {
    // Set on the value alone, so that a figure can be copied without its title.
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value_->setWordWrap(false);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(title_);
    // Takes up the spare width, which keeps the value at the trailing edge.
    line->addStretch(1);
    line->addWidget(value_);
}

void CardRow::set(const QString& title, const QString& value) {
    title_->setPlain(title);
    // An unchanged text leaves the label (and a selection in it) alone.
    if (value_->text() != value) value_->setText(value);
}

QString CardRow::title() const {
    return title_->text();
}

QString CardRow::value() const {
    return value_->text();
}

}  // namespace halvex
