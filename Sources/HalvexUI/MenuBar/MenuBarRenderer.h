#pragma once

#include <QColor>
#include <QImage>

#include "Halvex/MenuBar/MenuBarConfig.h"
#include "Halvex/MenuBar/MenuBarReading.h"

class QPainter;

namespace halvex {

/// Draws the status-item image: the battery glyph with its level fill in the
/// state's colour, and the percentage, watts and temperature as configured,
/// 22 points high. The image carries its own colours; `foreground` is the
/// menu bar's label colour.
class MenuBarRenderer {
public:
    /// A fresh image at `devicePixelRatio` pixels per point. Never fails.
    static QImage image(const MenuBarConfig& config, const MenuBarReading& reading, const QColor& foreground,
                        double devicePixelRatio = 1.0);
    /// Draws the same content with its top-left corner at the painter's origin.
    static void draw(QPainter& painter, const MenuBarConfig& config, const MenuBarReading& reading,
                     const QColor& foreground);

    /// The level fill's colour: the state's colour, or the foreground in
    /// monochrome, with red warnings in both.
    static QColor fillColor(const MenuBarReading& reading, MenuBarConfig::Fill fill,
                            const QColor& foreground);

    static const QColor& green();
    static const QColor& blue();
    static const QColor& orange();
    static const QColor& red();
};

}  // namespace halvex
