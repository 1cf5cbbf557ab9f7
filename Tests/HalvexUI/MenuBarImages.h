/*
 * Builds menu bar configs and readings from short argument lists and examines the images drawn
 * from them. The functions that look into an image take positions in points and scale them by its
 * device pixel ratio, so one set of coordinates serves 1x and 2x images.
 */
#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

#include "Halvex/MenuBar/MenuBarConfig.h"
#include "Halvex/MenuBar/MenuBarReading.h"

namespace halvex {

/// Configs and readings the interface tests draw, and what they look for in the pixels.
struct MenuBarImages {
    static MenuBarConfig config(MenuBarConfig::Battery battery, bool percent, bool watts = false,
                                bool temperature = false, bool stacked = false, bool monochrome = false) {
        MenuBarConfig c;
        c.battery = battery;
        c.showPercent = percent;
        c.showWatts = watts;
        c.showTemperature = temperature;
        c.layout = stacked ? MenuBarConfig::Layout::stacked : MenuBarConfig::Layout::inline_;
        c.fill = monochrome ? MenuBarConfig::Fill::monochrome : MenuBarConfig::Fill::color;
        return c;
    }

    // Pass {} for watts or celsius to get a reading without that figure; left out, they are 12.5
    // and 31.
    static MenuBarReading reading(int percent, MenuBarReading::State state, bool pluggedIn = false,
                                  std::optional<double> watts = 12.5, std::optional<double> celsius = 31) {
        MenuBarReading r;
        r.percent = percent;
        r.state = state;
        r.pluggedIn = pluggedIn;
        r.watts = watts;
        r.temperatureCelsius = celsius;
        return r;
    }

    /// The colour at a point given in points.
    static QColor at(const QImage& image, QPointF point) {
        const double ratio = image.devicePixelRatio();
        // The cast cuts off the fraction: at ratio 2 the point 6.5 reads pixel 13, and so does
        // 6.9.
        return image.pixelColor(static_cast<int>(point.x() * ratio), static_cast<int>(point.y() * ratio));
    }

    /// Pixels with any paint inside `area` (in points).
    static int inkIn(const QImage& image, const QRectF& area) {
        const double ratio = image.devicePixelRatio();
        int count = 0;
        // The area is clipped to the image, so a caller may pass one that reaches past the edge.
        for (int y = std::max(0, int(area.top() * ratio));
             y < std::min(image.height(), int(area.bottom() * ratio)); ++y) {
            for (int x = std::max(0, int(area.left() * ratio));
                 x < std::min(image.width(), int(area.right() * ratio)); ++x) {
                // Alpha up to 24 of 255 is not counted, which keeps faint antialiased edges out of
                // the result.
                if (qAlpha(image.pixel(x, y)) > 24) ++count;
            }
        }
        return count;
    }

    // Each channel may differ by the tolerance on its own, and alpha is compared too, so a clear
    // pixel never passes for an opaque one.
    static bool near(const QColor& a, const QColor& b, int tolerance = 3) {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
    }
};

}  // namespace halvex
