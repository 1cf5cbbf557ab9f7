/*
 * Builds a column of glyph and caption, where equal stretches at both ends split the spare height
 * and Qt parenting lets the widget delete both children.
 */
#include "HalvexUI/Onboarding/BatteryArt.h"

#include <QVBoxLayout>

namespace halvex {

BatteryArt::BatteryArt(QWidget* parent)
    : QWidget(parent),
      glyph_(new BatteryGlyph(glyphWidth, glyphHeight, this)),
      caption_(new ArtCaption(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addStretch(1);
    column->addWidget(glyph_, 0, Qt::AlignHCenter);
    column->addWidget(caption_);
    column->addStretch(1);
}

}  // namespace halvex
