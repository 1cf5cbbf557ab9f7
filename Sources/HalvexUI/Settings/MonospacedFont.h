#pragma once

#include <QFont>

#include "HalvexUI/Drawing/SystemFont.h"

namespace halvex {

/// The interface's monospaced face, for keys, commands and addresses.
inline QFont monospacedFont(double points, FontWeight weight = FontWeight::regular) {
    QFont font = SystemFont::font(points, weight);
    font.setFamily(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    return font;
}

}  // namespace halvex
