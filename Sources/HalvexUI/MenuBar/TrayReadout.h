#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include "Halvex/MenuBar/MenuBarConfig.h"
#include "Halvex/MenuBar/MenuBarReading.h"

namespace halvex {

/// The status item's picture for the slot a Linux tray gives it: a small square,
/// not the wide image of the menu bar. It shows the one figure the style leads
/// with as large as the slot allows, over a bar that holds the level in the
/// state's colour; a style without figures shows the battery glyph. Everything
/// else stays in the tooltip and the menu.
class TrayReadout {
public:
    /// What the readout shows large.
    enum class Lead { percent, watts, temperature, glyph };

    /// Where the parts of a readout go, in pixels of the slot.
    struct Geometry {
        /// The box the leading figure is drawn in.
        QRect figure;
        /// The level bar under it.
        QRect bar;
        /// The digits' height and the horizontal scale they are drawn at.
        int digitHeight = 0;
        double squeeze = 1;
    };

    /// The percentage whenever the style shows it, else the watts, else the
    /// temperature; the glyph for a style that shows no figure.
    static Lead lead(const MenuBarConfig& config);
    /// The leading figure as drawn: "80", "24W", "9.9W", "36°"; empty for the glyph.
    static QString figureText(const MenuBarConfig& config, const MenuBarReading& reading);
    /// The layout of `text` in a slot of `slot` pixels.
    static Geometry geometry(const QSize& slot, const QString& text);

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
