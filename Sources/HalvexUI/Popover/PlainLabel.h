#pragma once

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QString>

#include "HalvexUI/Views/DirectionControls.h"

namespace halvex {

/// A label that shows its text as plain text (never rich text, and without direction
/// controls; a text set later goes through `withoutDirectionControls` too), in `font` and
/// the palette colour `role` (PlaceholderText is the secondary style).
inline QLabel* plainLabel(const QString& text, const QFont& font,
                          QPalette::ColorRole role = QPalette::WindowText) {
    auto* label = new QLabel(withoutDirectionControls(text));
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setForegroundRole(role);
    return label;
}

}  // namespace halvex
