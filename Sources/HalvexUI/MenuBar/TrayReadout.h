#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

#include "Halvex/MenuBar/MenuBarConfig.h"
#include "Halvex/MenuBar/MenuBarReading.h"

namespace halvex {

/// The status item's picture for the slot a Linux tray gives it: a small square,
/// not the wide image of the menu bar. It shows the figure the style leads with
/// as large as the slot allows, with the style's battery: under the figure for
/// the standard and large glyphs, around it for the number-inside glyph, none
/// for a style without a glyph. A style without figures shows the glyph alone.
/// Everything else stays in the tooltip and the menu.
class TrayReadout {
public:
    /// What the readout shows large.
    enum class Lead { percent, watts, temperature, glyph };

    /// Where the parts of a readout go, in pixels of the slot.
    struct Geometry {
        /// The box the leading figure is drawn in.
        QRect figure;
        /// The battery's outline and cap; empty without a battery.
        QRect body;
        QRect nub;
        /// Where the level fills the battery; empty without a battery.
        QRect bar;
        /// The digits' height and the horizontal scale they are drawn at.
        int digitHeight = 0;
        double squeeze = 1;
    };

    /// The first figure of the menu bar's image: the watts when the style shows them,
    /// else the temperature, else the percentage; the glyph for a style without figures.
    static Lead lead(const MenuBarConfig& config);
    /// The leading figure as drawn: "80", "24W", "9.9W", "36°"; empty for the glyph.
    static QString figureText(const MenuBarConfig& config, const MenuBarReading& reading);
    /// The battery drawn with the figure: the style's glyph, none for a style without one.
    static std::optional<MenuBarConfig::Battery> battery(const MenuBarConfig& config);
    /// The layout of `text` with `battery` in a slot of `slot` pixels.
    static Geometry geometry(
        const QSize& slot, const QString& text,
        std::optional<MenuBarConfig::Battery> battery = MenuBarConfig::Battery::standard);

    /// The readout for a slot of `slot` device pixels at `devicePixelRatio`, drawn
    /// to stand out from a panel of colour `panel`. Never fails.
    static QImage image(const MenuBarConfig& config, const MenuBarReading& reading, const QSize& slot,
                        double devicePixelRatio, const QColor& panel);

    /// The figures' colour on `panel`: light or dark, whichever reads better.
    static QColor foregroundOn(const QColor& panel);
    /// The panel assumed when its colour cannot be learnt: most panels are dark.
    static QColor unknownPanel();
};

}  // namespace halvex
