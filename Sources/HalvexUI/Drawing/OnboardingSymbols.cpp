/*
 * Builds symbols as filled paths on a grid about 100 units high, from stroked lines, circles and
 * cut-outs. SymbolCatalogue finds an entry of the table by name, calls its drawing function with
 * the weight, then scales the path so that its bounding box gets the wanted height. The box
 * therefore sets the scale: a part that sticks out further, or one taken away, resizes the whole
 * symbol.
 */
#include "HalvexUI/Drawing/OnboardingSymbols.h"

#include <QPolygonF>
#include <array>

namespace halvex {
namespace {

// Starts wider than outlineLine() and grows faster: a weight whose integer value is 3 gives 9 + 6
// = 15 units here, 12.5 there.
double lineFor(FontWeight weight) {
    return 9.0 + 2.0 * static_cast<int>(weight);
}

QPainterPath polyline(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    return path;
}

QPainterPath checkmarkPath() {
    return polyline({QPointF(6, 54), QPointF(38, 88), QPointF(100, 10)});
}

QPainterPath checkmark(FontWeight weight) {
    return symbolStroke(checkmarkPath(), lineFor(weight) + 4);
}

QPainterPath minus(FontWeight weight) {
    // Kept 100 high so the bar sits on the text's middle, like the system's.
    QPainterPath frame;
    frame.addRect(QRectF(0, 0, 100, 100));
    // With a line of 9 the bar is 13 thick in a box 100 high, so at 20 points and a share of 0.9
    // it comes out 2.34 thick. Measured by its own height it would be stretched to 18.
    QPainterPath bar = symbolStroke(polyline({QPointF(8, 50), QPointF(92, 50)}), lineFor(weight) + 4);
    // An invisible frame would be lost when filled; two specks at the corners keep the box.
    return bar.united(symbolCircle(QPointF(0.5, 0.5), 0.5)).united(symbolCircle(QPointF(99.5, 99.5), 0.5));
}

QPainterPath circleOutline(FontWeight weight) {
    // The radius gives up half the line so that the stroke's outer edge stays at 50: a line of 6.3
    // runs at radius 46.85.
    const double line = lineFor(weight) * 0.7;
    return symbolStroke(symbolCircle(QPointF(50, 50), 50 - line / 2), line);
}

QPainterPath checkmarkCircleFill(FontWeight) {
    // The tick is a hole, so what lies behind the symbol shows through it. Its width is fixed,
    // whatever the weight.
    const QPainterPath tick = symbolStroke(polyline({QPointF(28, 52), QPointF(44, 68), QPointF(73, 34)}), 11);
    return symbolCircle(QPointF(50, 50), 50).subtracted(tick);
}

QPainterPath ellipsis(FontWeight) {
    QPainterPath dots;
    for (const double x : {10.0, 50.0, 90.0}) dots = dots.united(symbolCircle(QPointF(x, 50), 10));
    // The dots sit on the middle of a square box, as the system's do.
    return dots.united(symbolCircle(QPointF(0.5, 0.5), 0.5)).united(symbolCircle(QPointF(99.5, 99.5), 0.5));
}

/// An arrow pointer, tip at the top left.
QPainterPath pointer(QPointF tip, double scale) {
    QPolygonF arrow({QPointF(0, 0), QPointF(0, 72), QPointF(18, 56), QPointF(30, 84), QPointF(42, 78),
                     QPointF(30, 52), QPointF(54, 50)});
    QTransform place;
    // QTransform applies the last call first: the arrow is scaled about its tip at (0, 0), then
    // moved, so the tip lands exactly on `tip`. For (32, 32) at 0.8, the corner (0, 72) goes to
    // (32, 89.6).
    place.translate(tip.x(), tip.y());
    place.scale(scale, scale);
    QPainterPath path;
    path.addPolygon(place.map(arrow));
    path.closeSubpath();
    return path;
}

QPainterPath cursorarrowClick(FontWeight weight) {
    const double line = lineFor(weight) * 0.8;
    QPainterPath rays;
    rays = rays.united(symbolStroke(polyline({QPointF(30, 4), QPointF(30, 16)}), line));
    rays = rays.united(symbolStroke(polyline({QPointF(4, 30), QPointF(16, 30)}), line));
    rays = rays.united(symbolStroke(polyline({QPointF(10, 10), QPointF(18, 18)}), line));
    rays = rays.united(symbolStroke(polyline({QPointF(50, 10), QPointF(42, 18)}), line));
    rays = rays.united(symbolStroke(polyline({QPointF(10, 50), QPointF(18, 42)}), line));
    return rays.united(pointer(QPointF(32, 32), 0.8));
}

QPainterPath contextualMenuAndCursor(FontWeight weight) {
    const double line = lineFor(weight) * 0.8;
    QPainterPath menu;
    menu.addRoundedRect(QRectF(36, 4, 64, 62), 10, 10);
    QPainterPath body = symbolStroke(menu, line);
    for (const double y : {22.0, 36.0, 50.0})
        body = body.united(symbolStroke(polyline({QPointF(50, y), QPointF(86, y)}), line * 0.8));
    return body.united(pointer(QPointF(8, 30), 0.85));
}

QPainterPath wifi(FontWeight weight) {
    const double line = lineFor(weight) + 3;
    QPainterPath arcs;
    for (const double radius : {30.0, 56.0, 82.0}) {
        QPainterPath arc;
        const QRectF box(60 - radius, 94 - radius, 2 * radius, 2 * radius);
        // Angles run counter-clockwise from three o'clock, so 45 plus 90 is the quarter centred on
        // the top. Without arcMoveTo, arcTo would first draw a line from the origin to the arc's
        // start.
        arc.arcMoveTo(box, 45);
        arc.arcTo(box, 45, 90);
        arcs = arcs.united(symbolStroke(arc, line));
    }
    return arcs.united(symbolCircle(QPointF(60, 90), 10));
}

QPainterPath switchTwo(FontWeight weight) {
    const double line = lineFor(weight);
    QPainterPath upper;
    upper.addRoundedRect(QRectF(4, 4, 112, 40), 20, 20);
    QPainterPath lower;
    lower.addRoundedRect(QRectF(4, 56, 112, 40), 20, 20);
    // Each knob sits at the centre of a rounded end, 20 in from the edge: x = 4 + 20 on the left,
    // 116 - 20 on the right.
    return symbolStroke(upper, line)
        .united(symbolCircle(QPointF(24, 24), 13))
        .united(symbolStroke(lower, line))
        .united(symbolCircle(QPointF(96, 76), 13));
}

// The number is the drawn height as a share of the point size. The array's length must follow the
// list: too short fails to compile, too long leaves blank entries at the end.
constexpr std::array<SymbolOutline, 9> outlines = {{
    {"checkmark", 0.9, checkmark},
    {"minus", 0.9, minus},
    {"circle", 1.0, circleOutline},
    {"checkmark.circle.fill", 1.0, checkmarkCircleFill},
    {"ellipsis", 0.9, ellipsis},
    {"cursorarrow.click", 1.1, cursorarrowClick},
    {"contextualmenu.and.cursorarrow", 1.05, contextualMenuAndCursor},
    {"wifi", 0.85, wifi},
    {"switch.2", 0.95, switchTwo},
}};

}  // namespace

std::span<const SymbolOutline> onboardingSymbols() {
    return outlines;
}

}  // namespace halvex
