#pragma once

#include <QColor>
#include <QPalette>

class QLabel;

namespace halvex {

/// Sets `label`'s colour `role` (the one its text is drawn in) to `tint` as deep as it must
/// be to read on the surfaces of the appearance the label is drawn in (readableTint),
/// resolved again whenever its palette changes, so that a switch between light and dark
/// reaches it.
void setTextTint(QLabel& label, const QColor& tint, QPalette::ColorRole role = QPalette::WindowText);

}  // namespace halvex
