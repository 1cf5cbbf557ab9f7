#include "HalvexUI/Drawing/SymbolCatalogue.h"

#include <QPainterPathStroker>
#include <array>
#include <cmath>

#include "HalvexUI/Drawing/BoltPath.h"

namespace halvex {
namespace {

/// Line width of outlined symbols, as a share of their height, per weight.
double strokeShare(FontWeight weight) {
    return 0.075 + 0.015 * static_cast<int>(weight);
}

QPainterPath boltFill(FontWeight) {
    return boltPath(QRectF(0, 0, 0.62, 1.0));
}

/// A thermometer: an outlined tube on a round bulb, its column filled to the middle.
QPainterPath thermometerMedium(FontWeight weight) {
    const double line = strokeShare(weight);
    const double tubeRadius = 0.11;
    const QPointF bulb(0.25, 0.78);
    const double bulbRadius = 0.2;

    QPainterPath glass;
    glass.addRoundedRect(QRectF(bulb.x() - tubeRadius, 0, 2 * tubeRadius, bulb.y()), tubeRadius, tubeRadius);
    glass.addEllipse(bulb, bulbRadius, bulbRadius);
    glass = glass.simplified();
    QPainterPathStroker stroker;
    stroker.setWidth(line);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath shape = stroker.createStroke(glass).united(QPainterPath());

    const double gap = line * 0.9;
    const double column = tubeRadius - line / 2 - gap;
    QPainterPath mercury;
    mercury.addEllipse(bulb, bulbRadius - line / 2 - gap, bulbRadius - line / 2 - gap);
    mercury.addRect(QRectF(bulb.x() - column, 0.4, 2 * column, bulb.y() - 0.4));
    return shape.united(mercury.simplified());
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
