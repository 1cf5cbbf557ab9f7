#include "HalvexUI/Drawing/SymbolCatalogue.h"

#include <QPainterPathStroker>
#include <QPolygonF>
#include <array>
#include <cmath>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "HalvexUI/Drawing/BoltPath.h"
#include "HalvexUI/Drawing/DashboardSymbols.h"
#include "HalvexUI/Drawing/EnergySymbols.h"
#include "HalvexUI/Drawing/OnboardingSymbols.h"
#include "HalvexUI/Drawing/SettingsSymbols.h"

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

/// An open outline through `points`, stroked `width` wide with round ends.
QPainterPath strokedLine(std::initializer_list<QPointF> points, double width) {
    QPainterPath line;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            line.moveTo(point);
        else
            line.lineTo(point);
        first = false;
    }
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(line).simplified();
}

QPainterPath chevronRight(FontWeight weight) {
    return strokedLine({QPointF(0, 0), QPointF(34, 50), QPointF(0, 100)},
                       10 + 2.5 * static_cast<int>(weight));
}

QPainterPath chevronDown(FontWeight weight) {
    return strokedLine({QPointF(0, 0), QPointF(50, 34), QPointF(100, 0)},
                       10 + 2.5 * static_cast<int>(weight));
}

QPainterPath chevronLeft(FontWeight weight) {
    return strokedLine({QPointF(34, 0), QPointF(0, 50), QPointF(34, 100)},
                       10 + 2.5 * static_cast<int>(weight));
}

/// An arrow along x = 40 from `from` to just short of `to`, with a bar across at `to`.
QPainterPath arrowToLine(double from, double to, FontWeight weight) {
    const double line = 10 + 2.5 * static_cast<int>(weight);
    const double direction = to < from ? -1 : 1;
    const double tip = to - direction * 18;
    const double wings = tip - direction * 28;
    return strokedLine({QPointF(0, to), QPointF(80, to)}, line)
        .united(strokedLine({QPointF(40, from), QPointF(40, tip)}, line))
        .united(strokedLine({QPointF(12, wings), QPointF(40, tip), QPointF(68, wings)}, line));
}

QPainterPath arrowUpToLine(FontWeight weight) {
    return arrowToLine(100, 0, weight);
}

QPainterPath arrowDownToLine(FontWeight weight) {
    return arrowToLine(0, 100, weight);
}

/// Two arcs chasing each other round a circle, each ending in a solid triangle.
QPainterPath arrowTriangleTwoCirclepath(FontWeight weight) {
    const double line = strokeWidth(weight) + 2;
    const QRectF circle(8, 8, 84, 84);
    QPainterPath upper;
    upper.arcMoveTo(circle, 180);
    upper.arcTo(circle, 180, -150);
    QPainterPath lower;
    lower.arcMoveTo(circle, 0);
    lower.arcTo(circle, 0, -150);
    QPainterPathStroker stroker;
    stroker.setWidth(line);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath path = stroker.createStroke(upper).united(stroker.createStroke(lower));
    const QPointF rightEnd = upper.currentPosition();
    const QPointF leftEnd = lower.currentPosition();
    QPainterPath heads;
    heads.addPolygon(
        QPolygonF({rightEnd + QPointF(-15, -4), rightEnd + QPointF(15, -4), rightEnd + QPointF(0, 16)}));
    heads.addPolygon(
        QPolygonF({leftEnd + QPointF(-15, 4), leftEnd + QPointF(15, 4), leftEnd + QPointF(0, -16)}));
    return path.united(heads).simplified();
}

QPainterPath arrowDownRight(FontWeight weight) {
    const double line = 10 + 2.5 * static_cast<int>(weight);
    return strokedLine({QPointF(0, 0), QPointF(100, 100)}, line)
        .united(strokedLine({QPointF(100, 38), QPointF(100, 100), QPointF(38, 100)}, line));
}

QPainterPath pauseFill(FontWeight) {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, 30, 100), 8, 8);
    path.addRoundedRect(QRectF(52, 0, 30, 100), 8, 8);
    return path;
}

/// A gear centred on `centre`: a ring of `teeth` teeth around a round hole.
QPainterPath gear(QPointF centre, double radius, int teeth) {
    QPainterPath body;
    body.addEllipse(centre, radius * 0.78, radius * 0.78);
    for (int i = 0; i < teeth; ++i) {
        QPainterPath tooth;
        tooth.addRoundedRect(QRectF(-radius * 0.16, -radius, radius * 0.32, radius * 0.4), 3, 3);
        QTransform turn;
        turn.translate(centre.x(), centre.y());
        turn.rotate(360.0 * i / teeth);
        body = body.united(turn.map(tooth));
    }
    QPainterPath hole;
    hole.addEllipse(centre, radius * 0.3, radius * 0.3);
    return body.subtracted(hole);
}

QPainterPath gearshapeTwoFill(FontWeight) {
    return gear(QPointF(40, 62), 38, 8).united(gear(QPointF(90, 24), 24, 6));
}

QPainterPath powerplugFill(FontWeight) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(0, 28, 70, 44), 14, 14);
    path.addRoundedRect(QRectF(12, 0, 12, 34), 5, 5);
    path.addRoundedRect(QRectF(46, 0, 12, 34), 5, 5);
    path.addRect(QRectF(27, 66, 16, 34));
    return path.simplified();
}

QPainterPath laptopComputer(FontWeight weight) {
    const double line = strokeWidth(weight) + 2;
    QPainterPath screen;
    screen.addRoundedRect(QRectF(20 + line / 2, line / 2, 120 - line, 76 - line), 8, 8);
    QPainterPathStroker stroker;
    stroker.setWidth(line);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath base;
    base.addRoundedRect(QRectF(0, 84, 160, 16), 6, 6);
    return stroker.createStroke(screen).simplified().united(base);
}

/// A battery outline with its nub, filled to `level` (0…1) inside.
QPainterPath batteryWith(double level, FontWeight weight) {
    const double line = strokeWidth(weight) + 1;
    QPainterPath body;
    body.addRoundedRect(QRectF(line / 2, line / 2, 170 - line, 100 - line), 26, 26);
    QPainterPathStroker stroker;
    stroker.setWidth(line);
    QPainterPath path = stroker.createStroke(body).simplified();
    QPainterPath nub;
    nub.addRoundedRect(QRectF(176, 32, 12, 36), 5, 5);
    path = path.united(nub);
    const double inset = line + 7;
    QPainterPath fill;
    fill.addRoundedRect(QRectF(inset, inset, (170 - 2 * inset) * level, 100 - 2 * inset), 12, 12);
    return path.united(fill);
}

QPainterPath battery75(FontWeight weight) {
    return batteryWith(0.75, weight);
}

QPainterPath battery100Bolt(FontWeight weight) {
    // The bolt is cut out of the full fill, with a gap around it.
    const QPainterPath bolt = boltPath(QRectF(60, 6, 50, 88));
    QPainterPathStroker stroker;
    stroker.setWidth(12);
    stroker.setJoinStyle(Qt::RoundJoin);
    return batteryWith(1.0, weight).subtracted(stroker.createStroke(bolt).united(bolt)).united(bolt);
}

using Entry = SymbolOutline;

constexpr std::array<Entry, 15> entries = {{
    {"bolt.fill", 1.2, boltFill},
    {"thermometer.medium", 1.25, thermometerMedium},
    {"chevron.right", 0.85, chevronRight},
    {"arrow.down.right", 0.8, arrowDownRight},
    {"chevron.left", 0.85, chevronLeft},
    {"chevron.down", 0.5, chevronDown},
    {"arrow.up.to.line", 0.95, arrowUpToLine},
    {"arrow.down.to.line", 0.95, arrowDownToLine},
    {"arrow.triangle.2.circlepath", 0.9, arrowTriangleTwoCirclepath},
    {"pause.fill", 0.8, pauseFill},
    {"gearshape.2.fill", 1.0, gearshapeTwoFill},
    {"powerplug.fill", 1.0, powerplugFill},
    {"laptopcomputer", 0.75, laptopComputer},
    {"battery.75", 0.6, battery75},
    {"battery.100.bolt", 0.6, battery100Bolt},
}};

const Entry* find(std::string_view name) {
    for (const auto& entry : entries) {
        if (entry.name == name) return &entry;
    }
    for (const auto symbols : {dashboardSymbols(), settingsSymbols(), energySymbols(), onboardingSymbols()}) {
        for (const auto& entry : symbols) {
            if (entry.name == name) return &entry;
        }
    }
    return nullptr;
}

/// Every symbol drawn so far, by name, size and weight. The outlines are joined and cut
/// out of paths (Qt's path clipper), far too slow for each paint of every row; the
/// interface draws a few dozen of them, so they are kept for the life of the process.
class DrawnSymbols {
public:
    std::optional<SystemSymbol> find(std::string_view name, double pointSize, FontWeight weight) {
        const std::lock_guard lock(mutex_);
        const auto found = symbols_.find(Key{std::string(name), pointSize, weight});
        if (found == symbols_.end()) return std::nullopt;
        return found->second;
    }

    void keep(std::string_view name, double pointSize, FontWeight weight, const SystemSymbol& symbol) {
        const std::lock_guard lock(mutex_);
        // Sizes that follow a widget's size could grow the store without end: it starts
        // afresh past any number the interface's own symbols come near.
        if (symbols_.size() >= 1024) symbols_.clear();
        symbols_.emplace(Key{std::string(name), pointSize, weight}, symbol);
    }

private:
    using Key = std::tuple<std::string, double, FontWeight>;
    std::mutex mutex_;
    std::map<Key, SystemSymbol> symbols_;
};

DrawnSymbols& drawnSymbols() {
    static DrawnSymbols symbols;
    return symbols;
}

}  // namespace

std::optional<SystemSymbol> SymbolCatalogue::symbol(std::string_view name, double pointSize,
                                                    FontWeight weight) {
    // Checked before the store: a size that is not a number matches any key there.
    if (!(pointSize > 0) || !std::isfinite(pointSize)) return std::nullopt;
    if (auto drawn = drawnSymbols().find(name, pointSize, weight)) return drawn;
    const Entry* entry = find(name);
    if (!entry) return std::nullopt;
    const QPainterPath outline = entry->outline(weight);
    const QRectF bounds = outline.boundingRect();
    const double height = pointSize * entry->heightShare;
    const double scale = height / bounds.height();
    QTransform transform;
    transform.scale(scale, scale);
    transform.translate(-bounds.left(), -bounds.top());
    const SystemSymbol symbol{transform.map(outline), QSizeF(bounds.width() * scale, height)};
    drawnSymbols().keep(name, pointSize, weight, symbol);
    return symbol;
}

bool SymbolCatalogue::contains(std::string_view name) {
    return find(name) != nullptr;
}

std::vector<std::string_view> SymbolCatalogue::names() {
    std::vector<std::string_view> result;
    for (const auto& entry : entries) result.push_back(entry.name);
    for (const auto symbols : {dashboardSymbols(), settingsSymbols(), energySymbols(), onboardingSymbols()}) {
        for (const auto& entry : symbols) result.push_back(entry.name);
    }
    return result;
}

}  // namespace halvex
