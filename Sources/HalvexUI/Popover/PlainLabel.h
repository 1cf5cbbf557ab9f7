#pragma once

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QString>

namespace halvex {

/// A label that shows its text as plain text (never rich text), in `font` and
/// the palette colour `role` (PlaceholderText is the secondary style).
inline QLabel* plainLabel(const QString& text, const QFont& font,
                          QPalette::ColorRole role = QPalette::WindowText) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setForegroundRole(role);
    return label;
}

}  // namespace halvex
