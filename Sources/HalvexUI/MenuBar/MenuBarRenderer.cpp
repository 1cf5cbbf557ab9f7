/*
 * Turns a config and a reading into the status-item picture. The layout decides where each slot
 * and separator goes; the code here only paints at those positions, converting heights measured up
 * from the image's lower edge into the painter's downward y. The image path sizes a canvas from
 * the layout and then uses the same drawing routine that callers can aim at their own painter, so
 * both give the same content. The colour rule for the battery's level is a separate function,
 * shared with the tray's renderer.
 */
#include "HalvexUI/MenuBar/MenuBarRenderer.h"

#include <QPainter>

#include "HalvexUI/Drawing/Canvas.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/MenuBar/MenuBarFonts.h"
#include "HalvexUI/MenuBar/MenuBarGlyph.h"
#include "HalvexUI/MenuBar/MenuBarLayout.h"

namespace halvex {
namespace {

using Kind = MenuBarLayout::Slot::Kind;
constexpr double imageHeight = MenuBarLayout::height;

/// Draws `text` right- or left-aligned in its slot with its box's lower edge
/// `bottom` points above the image's lower edge.
void drawText(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
              const MenuBarLayout::Slot& slot, bool rightAligned, double bottom) {
    const QFontMetricsF metrics = MenuBarFonts::metrics(font);
    const double width = metrics.horizontalAdvance(text);
    // Right alignment pins the text's right edge to the slot's, so a text wider than its slot
    // spills to the left.
    const double x = rightAligned ? slot.x + slot.width - width : slot.x;
    // Qt draws text from its baseline with y growing downwards, so the box's top is found first
    // and the ascent added. A 14-point-high box with `bottom` 4 gets top 22 - 4 - 14 = 4 and spans
    // 4 to 18.
    const double top = imageHeight - bottom - metrics.height();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPointF(x, top + metrics.ascent()), text);
}

/// Draws a text whose box is centred on the line `centre` points above the lower edge.
void drawTextCentredOn(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
                       const MenuBarLayout::Slot& slot, bool rightAligned, double centre) {
    drawText(painter, text, font, color, slot, rightAligned,
             centre - MenuBarFonts::metrics(font).height() / 2);
}

void drawSlot(QPainter& painter, const MenuBarLayout& layout, const MenuBarLayout::Slot& slot,
              const MenuBarConfig& config, const MenuBarReading& reading, const QColor& foreground) {
    const QString watts = QString::fromStdString(reading.wattsText());
    const QString temperature = QString::fromStdString(reading.temperatureText());
    switch (slot.kind) {
        case Kind::watts:
            drawTextCentredOn(painter, watts, MenuBarFonts::text(), foreground, slot, true, 11);
            break;
        case Kind::temperature:
            drawTextCentredOn(painter, temperature, MenuBarFonts::text(), foreground, slot, true, 11);
            break;
        case Kind::stacked:
            // The two lines are centred 16 and 6 above the lower edge, 5 either side of the
            // image's middle at 11.
            drawTextCentredOn(painter, watts, MenuBarFonts::stacked(), foreground, slot, true, 16);
            drawTextCentredOn(painter, temperature, MenuBarFonts::stacked(), foreground, slot, true, 6);
            break;
        case Kind::glyph:
            // Both dereferences are unchecked: a glyph slot may only appear in a layout whose
            // `glyph` holds a style that has metrics.
            MenuBarGlyph::draw(painter, slot.x, *BatteryMetrics::of(*layout.glyph), *layout.glyph, config,
                               reading, foreground);
            break;
        case Kind::percentage:
            drawTextCentredOn(painter, QString::number(reading.percent) + QLatin1Char('%'),
                              MenuBarFonts::text(), foreground, slot, false, 11);
            break;
    }
}

}  // namespace

QImage MenuBarRenderer::image(const MenuBarConfig& config, const MenuBarReading& reading,
                              const QColor& foreground, double devicePixelRatio) {
    QImage canvas = makeCanvas(MenuBarLayout::of(config, reading).imageSize(), devicePixelRatio);
    QPainter painter(&canvas);
    draw(painter, config, reading, foreground);
    return canvas;
}

void MenuBarRenderer::draw(QPainter& painter, const MenuBarConfig& config, const MenuBarReading& reading,
                           const QColor& foreground) {
    // Laid out again from the same inputs that sized the canvas in `image`, so the two must stay
    // in step.
    const MenuBarLayout layout = MenuBarLayout::of(config, reading);
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    for (const double x : layout.separators) {
        // Spans y 5 to 17, which leaves 5 points free above and below the bar.
        painter.fillRect(QRectF(x, imageHeight - 17, 1, 12), withAlpha(foreground, 0.35));
    }
    for (const auto& group : layout.groups) {
        for (const auto& slot : group) drawSlot(painter, layout, slot, config, reading, foreground);
    }
    painter.restore();
}

QColor MenuBarRenderer::fillColor(const MenuBarReading& reading, MenuBarConfig::Fill fill,
                                  const QColor& foreground) {
    using State = MenuBarReading::State;
    const bool monochrome = fill == MenuBarConfig::Fill::monochrome;
    // The order of these tests is the rule. A heat pause comes before the low-level warning, so at
    // 10 percent it is still orange, or the foreground in monochrome.
    if (reading.state == State::heatPaused) return monochrome ? foreground : orange();
    if (reading.state == State::failed) return red();
    // 20 percent itself counts as low. Charging is exempt, so a battery charging at 15 percent is
    // green, while one holding there is red. Testing this before monochrome keeps the warning
    // visible in that style.
    if (reading.percent <= 20 && reading.state != State::charging) return red();
    if (monochrome) return foreground;
    switch (reading.state) {
        case State::holding:
            return blue();
        case State::charging:
            return green();
        default:
            return foreground;
    }
}

const QColor& MenuBarRenderer::green() {
    return Palette::green();
}

const QColor& MenuBarRenderer::blue() {
    return Palette::blue();
}

// Kept in a function static because the caller receives a reference that must outlive the call.
const QColor& MenuBarRenderer::orange() {
    // Warmer than the palette's orange, so it reads at menu-bar size.
    static const QColor color = srgb(1.0, 0.62, 0.04);
    return color;
}

const QColor& MenuBarRenderer::red() {
    return Palette::red();
}

}  // namespace halvex
