/*
 * Stacks two centred text lines, a value and its label, and names the cell after both, so that one
 * call updates what is seen and what a reader hears.
 */
#include "HalvexUI/Popover/StatCell.h"

#include <QVBoxLayout>

#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/TextLine.h"
#include "HalvexUI/Views/AccessibleTexts.h"

namespace halvex {

StatCell::StatCell(QWidget* parent)
    : QWidget(parent),
      value_(new TextLine(SystemFont::font(12.5, FontWeight::semibold))),
      label_(new TextLine(SystemFont::font(9.5), TextLine::Tone::secondary)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    value_->setAlignment(Qt::AlignHCenter);
    label_->setAlignment(Qt::AlignHCenter);
    column->addWidget(value_);
    column->addWidget(label_);
}

void StatCell::set(const QString& value, const QString& label, std::optional<QColor> color) {
    value_->setPlain(value);
    label_->setPlain(label);
    // Handed on even when empty, so that a colour set by an earlier call gives way to the primary
    // one.
    value_->setColor(color);
    // Named only as it changes: the row is refreshed with every sample.
    updateAccessibleName(*this, value + QLatin1Char(' ') + label);
}

}  // namespace halvex
