#include "HalvexUI/MenuBar/TrayReadout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "HalvexUI/Drawing/Canvas.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/MenuBar/BatteryMetrics.h"
#include "HalvexUI/MenuBar/MenuBarFonts.h"
#include "HalvexUI/MenuBar/MenuBarGlyph.h"
#include "HalvexUI/MenuBar/MenuBarLayout.h"
#include "HalvexUI/MenuBar/MenuBarRenderer.h"

namespace halvex {
namespace {

/// The figures are drawn in pixels: one point is one pixel on the canvas below.
QFont figureFont(double pixels) {
    return SystemFont::font(pixels, FontWeight::bold);
}

/// A digit's height as a share of the font's size.
double digitShare() {
    static const double share = [] {
        constexpr double size = 100;
        return MenuBarFonts::metrics(figureFont(size)).tightBoundingRect(QStringLiteral("0")).height() / size;
    }();
    return share;
}

double figureWidth(const QString& text, int digitHeight) {
    return MenuBarFonts::metrics(figureFont(digitHeight / digitShare())).horizontalAdvance(text);
}

/// Narrower than this the digits stop reading as digits; a text that would need
/// more is set smaller first.
constexpr double leastSqueeze = 0.8;

void drawFigure(QPainter& painter, const TrayReadout::Geometry& g, const QString& text, const QColor& color) {
    const QFont font = figureFont(g.digitHeight / digitShare());
    const double width = MenuBarFonts::metrics(font).horizontalAdvance(text);
    // Digits sit on the baseline: centring their height centres the figure.
    const double baseline = g.figure.top() + (g.figure.height() + g.digitHeight) / 2.0;
    painter.save();
    painter.translate(g.figure.left() + g.figure.width() / 2.0, std::round(baseline));
    painter.scale(g.squeeze, 1);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPointF(-width / 2, 0), text);
    painter.restore();
}

/// The outline's and cap's alpha: the menu bar's 0.45 is too faint at a tray's size.
constexpr double outlineAlpha = 0.6;
/// The level behind the digits of the number-inside battery: faint enough that the
/// figure keeps its contrast, whatever the state's colour.
constexpr double behindDigitsAlpha = 0.3;

void drawBattery(QPainter& painter, const TrayReadout::Geometry& g, const MenuBarConfig& config,
                 const MenuBarReading& reading, const QColor& foreground, bool behindFigure) {
    painter.save();
    const QColor outline = withAlpha(foreground, outlineAlpha);
    const double corner = std::min(3.0, g.body.height() / 3.0);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(g.body).adjusted(0.5, 0.5, -0.5, -0.5), corner, corner);
    painter.setPen(Qt::NoPen);
    painter.setBrush(outline);
    painter.drawRect(g.nub);
    if (reading.percent > 0) {
        const QRect& bar = g.bar;
        const double fill = std::max(bar.width() * std::clamp(reading.percent, 0, 100) / 100.0, 1.0);
        QColor colour = MenuBarRenderer::fillColor(reading, config.fill, foreground);
        if (behindFigure) colour = withAlpha(colour, behindDigitsAlpha);
        const double radius = std::max(corner - 1, 0.0);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(bar.left(), bar.top(), fill, bar.height()), radius, radius);
    }
    painter.restore();
}

/// The menu bar's glyph, scaled to fill the slot's width.
void drawGlyph(QPainter& painter, const QSize& slot, const MenuBarConfig& config,
               const MenuBarReading& reading, const QColor& foreground) {
    const auto style = MenuBarLayout::glyphStyle(config).value_or(MenuBarConfig::Battery::standard);
    const BatteryMetrics metrics = *BatteryMetrics::of(style);
    const double scale = std::min(slot.width() / metrics.slotWidth(), slot.height() / MenuBarLayout::height);
    painter.save();
    painter.translate((slot.width() - metrics.slotWidth() * scale) / 2,
                      (slot.height() - MenuBarLayout::height * scale) / 2);
    painter.scale(scale, scale);
    MenuBarGlyph::draw(painter, 0, metrics, style, config, reading, foreground);
    painter.restore();
}

}  // namespace

TrayReadout::Lead TrayReadout::lead(const MenuBarConfig& config) {
    // The menu bar's image starts with the watts, then the temperature, then the glyph
    // and the percentage.
    if (config.showWatts) return Lead::watts;
    if (config.showTemperature) return Lead::temperature;
    if (config.showPercent) return Lead::percent;
    return Lead::glyph;
}

std::optional<MenuBarConfig::Battery> TrayReadout::battery(const MenuBarConfig& config) {
    return MenuBarLayout::glyphStyle(config);
}

QString TrayReadout::figureText(const MenuBarConfig& config, const MenuBarReading& reading) {
    switch (lead(config)) {
        case Lead::percent:
            return QString::number(std::clamp(reading.percent, 0, 100));
        case Lead::watts:
            // The unit stays, so watts are not taken for a percentage; the space goes.
            return QString::fromStdString(reading.wattsText()).remove(QLatin1Char(' '));
        case Lead::temperature:
            return QString::fromStdString(reading.temperatureText());
        case Lead::glyph:
            break;
    }
    return {};
}

TrayReadout::Geometry TrayReadout::geometry(const QSize& slot, const QString& text,
                                            std::optional<MenuBarConfig::Battery> battery) {
    using Battery = MenuBarConfig::Battery;
    const int w = std::max(slot.width(), 1), h = std::max(slot.height(), 1);
    const int margin = h >= 28 ? 2 : 1;
    const int gap = std::max(1, static_cast<int>(std::lround(h * 0.06)));
    const int nubWidth = h >= 28 ? 2 : 1;
    // The digits keep more than half the slot's height, whatever the battery takes: their
    // antialiased top and bottom rows are fainter than the rest.
    const int lowest = h / 2 + 1;
    Geometry g;
    double room = w - 2.0 * margin;
    if (!battery || *battery == Battery::none) {
        g.figure = QRect(0, margin, w, std::max(h - 2 * margin, 1));
    } else if (*battery == Battery::numberInside) {
        // In a small slot the battery takes it to the edge, so the digits keep their room.
        const int edge = h >= 22 ? margin : 0;
        g.body = QRect(edge, edge, std::max(w - 2 * edge - nubWidth, 3), std::max(h - 2 * edge, 3));
        const int nubHeight = std::max(2, static_cast<int>(std::lround(h * 0.3)));
        g.nub = QRect(g.body.right() + 1, (h - nubHeight) / 2, nubWidth, nubHeight);
        g.bar = g.body.adjusted(2, 2, -2, -2);
        g.figure = g.body.adjusted(1, 1, -1, -1);
        room = g.figure.width();
    } else {
        const double share = *battery == Battery::large ? 0.36 : 0.3;
        const int wanted = std::max(5, static_cast<int>(std::lround(h * share)));
        const int bodyHeight = std::max(3, std::min(wanted, h - 2 * margin - gap - lowest));
        g.body =
            QRect(margin, h - margin - bodyHeight, std::max(w - 2 * margin - nubWidth - 1, 3), bodyHeight);
        const int nubHeight = std::max(1, bodyHeight / 2);
        g.nub = QRect(g.body.right() + 2, g.body.top() + (bodyHeight - nubHeight) / 2, nubWidth, nubHeight);
        // A gap between outline and level where the battery is tall enough to show one.
        const int inset = bodyHeight >= 7 ? 2 : 1;
        g.bar = g.body.adjusted(inset, inset, -inset, -inset);
        g.figure = QRect(0, margin, w, std::max(g.body.top() - gap - margin, 1));
    }
    // Tallest that fits the box; lower (never under half the slot) rather than squeezed past readable.
    const int tallest = g.figure.height();
    const double natural = figureWidth(text, tallest);
    int digits = tallest;
    if (natural * leastSqueeze > room)
        digits = std::max(std::min(tallest, lowest),
                          static_cast<int>(std::floor(tallest * room / (natural * leastSqueeze))));
    g.digitHeight = digits;
    const double width = figureWidth(text, digits);
    g.squeeze = width > room ? room / width : 1.0;
    return g;
}

QImage TrayReadout::image(const MenuBarConfig& config, const MenuBarReading& reading, const QSize& slot,
                          double devicePixelRatio, const QColor& panel) {
    const QSize pixels(std::max(slot.width(), 1), std::max(slot.height(), 1));
    QImage canvas = makeCanvas(QSizeF(pixels), 1.0);
    const QColor foreground = foregroundOn(panel);
    {
        QPainter painter(&canvas);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        if (lead(config) == Lead::glyph) {
            drawGlyph(painter, pixels, config, reading, foreground);
        } else {
            const QString text = figureText(config, reading);
            const auto kind = battery(config);
            const Geometry g = geometry(pixels, text, kind);
            const bool inside = kind == MenuBarConfig::Battery::numberInside;
            // The number-inside battery goes first, so the figure stands over its level.
            if (g.body.isValid()) drawBattery(painter, g, config, reading, foreground, inside);
            drawFigure(painter, g, text, foreground);
        }
    }
    canvas.setDevicePixelRatio(devicePixelRatio > 0 ? devicePixelRatio : 1.0);
    return canvas;
}

QColor TrayReadout::foregroundOn(const QColor& panel) {
    // Pure black and white: at any panel colour one of them reaches a contrast of 4.5.
    const QColor light = grey(1.0), dark = grey(0.0);
    return contrastRatio(light, panel) >= contrastRatio(dark, panel) ? light : dark;
}

QColor TrayReadout::unknownPanel() {
    return grey(0.17);
}

}  // namespace halvex
