#include "HalvexUI/Drawing/SymbolCatalogue.h"

#include <QPainterPathStroker>
#include <array>
#include <cmath>

#include "HalvexUI/Drawing/BoltPath.h"

namespace halvex {
namespace {

// Outlines are designed 100 units high: Qt flattens curves in path units when it
// joins paths, so a design one unit high would come out as a polygon.

/// Line width of outlined symbols, in design units, per weight.
double strokeWidth(FontWeight weight) {
    return 6.0 + 1.0 * static_cast<int>(weight);
}

QPainterPath boltFill(FontWeight) {
    return boltPath(QRectF(0, 0, 62, 100));
}

/// A thermometer: an outlined tube on a round bulb, its column filled to the middle.
QPainterPath thermometerMedium(FontWeight weight) {
    const double line = strokeWidth(weight);
    const double tubeRadius = 13;
    const QPointF bulb(25, 76);
    const double bulbRadius = 22;

    // Winding fill: overlapping parts join instead of cancelling each other out.
    QPainterPath glass;
    glass.setFillRule(Qt::WindingFill);
    glass.addRoundedRect(QRectF(bulb.x() - tubeRadius, 0, 2 * tubeRadius, bulb.y()), tubeRadius, tubeRadius);
    glass.addEllipse(bulb, bulbRadius, bulbRadius);
    QPainterPathStroker stroker;
    stroker.setWidth(line);
    stroker.setJoinStyle(Qt::RoundJoin);
    const QPainterPath outline = stroker.createStroke(glass.simplified());

    const double gap = line * 0.6;
    const double column = tubeRadius - line / 2 - gap;
    QPainterPath mercury;
    mercury.setFillRule(Qt::WindingFill);
    mercury.addEllipse(bulb, bulbRadius - line / 2 - gap, bulbRadius - line / 2 - gap);
    mercury.addRoundedRect(QRectF(bulb.x() - column, 38, 2 * column, bulb.y() - 38), column, column);
    return outline.united(mercury.simplified());
}

struct Entry {
    std::string_view name;
    /// The symbol's height as a share of its point size.
    double heightShare;
    QPainterPath (*outline)(FontWeight);
};

constexpr std::array<Entry, 2> entries = {{
    {"bolt.fill", 1.2, boltFill},
    {"thermometer.medium", 1.25, thermometerMedium},
}};

const Entry* find(std::string_view name) {
    for (const auto& entry : entries) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

}  // namespace

std::optional<SystemSymbol> SymbolCatalogue::symbol(std::string_view name, double pointSize,
                                                    FontWeight weight) {
    const Entry* entry = find(name);
    if (!entry || !(pointSize > 0) || !std::isfinite(pointSize)) return std::nullopt;
    const QPainterPath outline = entry->outline(weight);
    const QRectF bounds = outline.boundingRect();
    const double height = pointSize * entry->heightShare;
    const double scale = height / bounds.height();
    QTransform transform;
    transform.scale(scale, scale);
    transform.translate(-bounds.left(), -bounds.top());
    return SystemSymbol{transform.map(outline), QSizeF(bounds.width() * scale, height)};
}

bool SymbolCatalogue::contains(std::string_view name) {
    return find(name) != nullptr;
}

std::vector<std::string_view> SymbolCatalogue::names() {
    std::vector<std::string_view> result;
    for (const auto& entry : entries) result.push_back(entry.name);
    return result;
}

}  // namespace halvex
