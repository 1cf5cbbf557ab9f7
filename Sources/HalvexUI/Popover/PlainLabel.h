#pragma once

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QString>

#include "HalvexUI/Views/OutsideText.h"

namespace halvex {

/// A label that shows its text as plain text (never rich text, and as `displayedText`
/// gives it; a text set later goes through `displayedText` too), in `font` and the
/// palette colour `role` (PlaceholderText is the secondary style).
inline QLabel* plainLabel(const QString& text, const QFont& font,
                          QPalette::ColorRole role = QPalette::WindowText) {
    auto* label = new QLabel(displayedText(text));
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setForegroundRole(role);
    return label;
}

}  // namespace halvex
