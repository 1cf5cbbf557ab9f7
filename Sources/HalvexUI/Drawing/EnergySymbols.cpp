/*
 * Draws five symbols as filled paths, by stroking lines and joining or cutting the results, and
 * hands them out as a constant table. The weight sets the line width in all of them but the disc
 * with the cross, whose cut is fixed. The others use 80 % of a shared base width.
 */
#include "HalvexUI/Drawing/EnergySymbols.h"

#include <array>
#include <cmath>
#include <numbers>

namespace halvex {
namespace {

/// The symbols' line: as wide as the catalogue's chevrons at the same weight.
double energyLine(FontWeight weight) {
    // A weight whose numeric value is 4 gives 20, which becomes 16 after the 0.8 factor used
    // below.
    return 10 + 2.5 * static_cast<int>(weight);
}

QPainterPath xmarkCircleFill(FontWeight) {
    QPainterPath disc;
    disc.addEllipse(QPointF(50, 50), 50, 50);
    QPainterPath cross;
    cross.moveTo(33, 33);
    cross.lineTo(67, 67);
    cross.moveTo(67, 33);
    cross.lineTo(33, 67);
    return disc.subtracted(symbolStroke(cross, 11));
}

/// Two sheets, the front one over the back one's corner.
QPainterPath docOnDoc(FontWeight weight) {
    const double line = energyLine(weight) * 0.8;
    QPainterPath back;
    back.addRoundedRect(QRectF(30, 0, 56, 72), 10, 10);
    QPainterPath front;
    front.addRoundedRect(QRectF(4, 24, 56, 72), 10, 10);
    QPainterPath frontArea;
    // The front sheet's area is grown by a whole line on each side, but its own stroke takes up
    // only half of that. Cutting the grown area from the back sheet leaves a gap of half a line
    // between the two.
    frontArea.addRoundedRect(QRectF(4 - line, 24 - line, 56 + 2 * line, 72 + 2 * line), 14, 14);
    return symbolStroke(back, line).subtracted(frontArea).united(symbolStroke(front, line));
}

/// Three stacked layers seen from the side, the top one filled.
QPainterPath squareStack(FontWeight weight) {
    const double line = energyLine(weight) * 0.8;
    const auto layer = [](double y) {
        QPainterPath path;
        path.moveTo(50, y);
        path.lineTo(96, y + 22);
        path.lineTo(50, y + 44);
        path.lineTo(4, y + 22);
        path.closeSubpath();
        return path;
    };
    QPainterPath top = layer(0);
    QPainterPath shape = symbolStroke(top, line).united(top);
    // The lower layers are open lines along their two front edges, 20 and 40 units below the top
    // one. Their rear edges would partly run through the layer above, so they are left out.
    for (const double y : {20.0, 40.0}) {
        QPainterPath edge;
        edge.moveTo(4, y + 22);
        edge.lineTo(50, y + 44);
        edge.lineTo(96, y + 22);
        shape = shape.united(symbolStroke(edge, line));
    }
    return shape;
}

QPainterPath listBullet(FontWeight weight) {
    const double line = energyLine(weight) * 0.8;
    QPainterPath shape;
    for (const double y : {10.0, 50.0, 90.0}) {
        QPainterPath dot;
        dot.addEllipse(QPointF(10, y), 9, 9);
        QPainterPath bar;
        bar.moveTo(34, y);
        bar.lineTo(100, y);
        shape = shape.united(dot).united(symbolStroke(bar, line));
    }
    return shape;
}

/// A gauge's upper arc with its dots and a needle pointing a third of the way round.
QPainterPath gauge(FontWeight weight) {
    const double line = energyLine(weight) * 0.8;
    QPainterPath ring;
    ring.addEllipse(QPointF(50, 50), 50 - line / 2, 50 - line / 2);
    QPainterPath shape = symbolStroke(ring, line);
    for (int index = 0; index < 5; ++index) {
        // With y pointing down, angles from pi to 2 pi pass through the upper half: index 0 lies
        // at (20, 55), index 2 at the top at (50, 25) and index 4 at (80, 55).
        const double angle = std::numbers::pi * (1.0 + index / 4.0);
        QPainterPath dot;
        dot.addEllipse(QPointF(50 + 30 * std::cos(angle), 55 + 30 * std::sin(angle)), 4.5, 4.5);
        shape = shape.united(dot);
    }
    // The same half turn from left to right is used here, so a third of it is 240 degrees and the
    // hand ends near (37, 35.5).
    const double needle = std::numbers::pi * (1.0 + 1.0 / 3.0);
    QPainterPath hand;
    hand.moveTo(50, 58);
    hand.lineTo(50 + 26 * std::cos(needle), 58 + 26 * std::sin(needle));
    QPainterPath hub;
    hub.addEllipse(QPointF(50, 58), 8, 8);
    return shape.united(symbolStroke(hand, line)).united(hub);
}

constexpr std::array<SymbolOutline, 5> energyOutlines = {{
    {"xmark.circle.fill", 1.0, xmarkCircleFill},
    {"doc.on.doc", 1.0, docOnDoc},
    {"square.stack.3d.up.fill", 1.0, squareStack},
    {"list.bullet", 0.85, listBullet},
    {"gauge.with.dots.needle.33percent", 1.0, gauge},
}};

}  // namespace

std::span<const SymbolOutline> energySymbols() {
    return energyOutlines;
}

}  // namespace halvex
