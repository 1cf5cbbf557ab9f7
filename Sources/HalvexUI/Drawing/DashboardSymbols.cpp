/*
 * Builds the outlines of nine symbols as painter paths and lists them in a constant table. Each
 * function draws in its own design space, roughly 100 units high, and joins or cuts stroked lines
 * and solid shapes, so that a symbol is one path with its details left as holes. A caller takes
 * the table as a span and calls an entry's function with a weight, which some of the shapes
 * ignore.
 */
#include "HalvexUI/Drawing/DashboardSymbols.h"

#include <QPolygonF>
#include <array>
#include <cmath>

#include "HalvexUI/Drawing/OutlineShapes.h"

namespace halvex {
namespace {

double lineFor(FontWeight weight) {
    return outlineLine(weight);
}

QPainterPath ellipsisCircle(FontWeight weight) {
    const double line = lineFor(weight);
    // The circle is drawn half a line inside radius 50, so that a stroke centred on it ends at 50:
    // a line of 10 gives a radius of 45.
    QPainterPath ring = symbolStroke(symbolCircle(QPointF(50, 50), 50 - line / 2), line);
    for (const double x : {28.0, 50.0, 72.0}) ring = ring.united(symbolCircle(QPointF(x, 50), 6.5));
    return ring;
}

/// A rounded triangle with a cut-out exclamation mark.
QPainterPath warningTriangle(FontWeight) {
    QPainterPath triangle;
    triangle.moveTo(56, 6);
    triangle.lineTo(104, 90);
    triangle.lineTo(8, 90);
    triangle.closeSubpath();
    // The stroke extends about 7 units beyond the triangle's sides, so the finished body is larger
    // than the corner points suggest.
    QPainterPath body = symbolStroke(triangle, 14).united(triangle);
    QPainterPath mark;
    mark.addRoundedRect(QRectF(50.5, 30, 11, 36), 5.5, 5.5);
    mark.addEllipse(QPointF(56, 78), 6.5, 6.5);
    return body.subtracted(mark);
}

/// The shield outline of the brand, 86 wide and 100 high.
QPainterPath shield() {
    QPainterPath path;
    path.moveTo(43, 0);
    path.cubicTo(55, 7, 70, 8, 86, 9);
    path.lineTo(86, 45);
    path.cubicTo(86, 74, 66, 91, 43, 100);
    path.cubicTo(20, 91, 0, 74, 0, 45);
    path.lineTo(0, 9);
    path.cubicTo(16, 8, 31, 7, 43, 0);
    path.closeSubpath();
    return path;
}

QPainterPath shieldLeftHalf(FontWeight weight) {
    const double line = lineFor(weight);
    const QPainterPath outline = shield();
    QPainterPath left;
    left.addRect(QRectF(0, 0, 43, 100));
    // The clipping rectangle ends at x = 43, the middle of the 86 wide shield, so the right half
    // stays an empty outline.
    return symbolStroke(outline, line).united(outline.intersected(left));
}

QPainterPath lockShield(FontWeight) {
    QPainterPath lock;
    lock.addRoundedRect(QRectF(25, 44, 36, 28), 4, 4);
    QPainterPath shackle;
    shackle.moveTo(32, 46);
    shackle.lineTo(32, 38);
    // Qt measures these angles counter-clockwise from three o'clock, so the arc runs from the left
    // over the top to the right. Its box is centred on y = 38, where the left leg stops. The legs
    // end at y = 46, inside the lock's body, which leaves no gap.
    shackle.arcTo(QRectF(32, 27, 22, 22), 180, -180);
    shackle.lineTo(54, 46);
    lock = lock.united(symbolStroke(shackle, 6));
    return shield().subtracted(lock);
}

QPainterPath chartLine(FontWeight weight) {
    const double line = lineFor(weight);
    QPainterPath axes;
    axes.moveTo(4, 0);
    axes.lineTo(4, 96);
    axes.lineTo(110, 96);
    QPainterPath graph;
    graph.moveTo(22, 70);
    graph.lineTo(46, 40);
    graph.lineTo(66, 58);
    graph.lineTo(100, 16);
    return symbolStroke(axes, line).united(symbolStroke(graph, line));
}

QPainterPath flameFill(FontWeight) {
    QPainterPath flame;
    flame.moveTo(44, 0);
    flame.cubicTo(50, 22, 80, 34, 80, 64);
    flame.cubicTo(80, 86, 64, 100, 40, 100);
    flame.cubicTo(16, 100, 0, 86, 0, 64);
    flame.cubicTo(0, 46, 12, 36, 18, 26);
    flame.cubicTo(22, 38, 26, 44, 32, 46);
    flame.cubicTo(32, 28, 36, 12, 44, 0);
    flame.closeSubpath();
    QPainterPath core;
    core.moveTo(40, 56);
    core.cubicTo(46, 68, 58, 72, 58, 84);
    core.cubicTo(58, 94, 50, 100, 40, 100);
    core.cubicTo(30, 100, 22, 94, 22, 84);
    core.cubicTo(22, 74, 34, 68, 40, 56);
    core.closeSubpath();
    // Moving the core up by 6 puts its lowest point at 94, which leaves a closed rim under the
    // hole instead of opening it at the flame's bottom.
    return flame.subtracted(core.translated(0, -6));
}

QPainterPath arrowDownCircleFill(FontWeight) {
    QPainterPath arrow;
    arrow.moveTo(50, 24);
    arrow.lineTo(50, 72);
    QPainterPath head;
    head.moveTo(30, 54);
    head.lineTo(50, 74);
    head.lineTo(70, 54);
    return symbolCircle(QPointF(50, 50), 50)
        .subtracted(symbolStroke(arrow, 10).united(symbolStroke(head, 10)));
}

/// Two arrows chasing round a circle, with a warning triangle in its middle.
QPainterPath arrowTriangleCircle(FontWeight weight) {
    const double line = lineFor(weight);
    QPainterPath upper;
    // Without this move, arcTo would first draw a line from the origin to the arc's start. The
    // upper arc runs clockwise from 160 to 35 degrees and the lower from -20 to -145, the same arc
    // turned by half a circle, with gaps of 55 degrees between them.
    upper.arcMoveTo(QRectF(8, 8, 84, 84), 160);
    upper.arcTo(QRectF(8, 8, 84, 84), 160, -125);
    QPainterPath lower;
    lower.arcMoveTo(QRectF(8, 8, 84, 84), -20);
    lower.arcTo(QRectF(8, 8, 84, 84), -20, -125);
    const auto tip = [](QPointF at, double angle) {
        // The triangle points up around the origin. QTransform applies the last call first, so it
        // is turned about its own centre and then moved to the arc's end.
        QPolygonF triangle({QPointF(0, -11), QPointF(11, 6), QPointF(-11, 6)});
        QTransform turn;
        turn.translate(at.x(), at.y());
        turn.rotate(angle);
        QPainterPath path;
        path.addPolygon(turn.map(triangle));
        path.closeSubpath();
        return path;
    };
    QPainterPath rings = symbolStroke(upper, line).united(symbolStroke(lower, line));
    // The two angles differ by 180 degrees, like the arcs they belong to. The end points must be
    // read from the arcs themselves, not from their stroked outlines.
    rings = rings.united(tip(upper.currentPosition(), 125)).united(tip(lower.currentPosition(), -55));
    QPainterPath warning;
    warning.moveTo(50, 30);
    warning.lineTo(68, 64);
    warning.lineTo(32, 64);
    warning.closeSubpath();
    QPainterPath mark;
    mark.addRoundedRect(QRectF(47.5, 40, 5, 13), 2.5, 2.5);
    mark.addEllipse(QPointF(50, 58), 2.8, 2.8);
    // The mark is cut from the triangle before the union, so the rings are left untouched.
    return rings.united(symbolStroke(warning, 5).united(warning).subtracted(mark));
}

QPainterPath xmark(FontWeight weight) {
    // The line grows by 2.5 for each step of the weight's numeric value: a value of 4 gives 20.
    const double line = 10 + 2.5 * static_cast<int>(weight);
    QPainterPath cross;
    cross.moveTo(0, 0);
    cross.lineTo(100, 100);
    cross.moveTo(100, 0);
    cross.lineTo(0, 100);
    return symbolStroke(cross, line);
}

// At a point size of 20, a share of 1.1 stands for a height of 22.
constexpr std::array<SymbolOutline, 9> outlines = {{
    {"ellipsis.circle", 1.1, ellipsisCircle},
    {"exclamationmark.triangle.fill", 1.0, warningTriangle},
    {"shield.lefthalf.filled", 1.15, shieldLeftHalf},
    {"lock.shield.fill", 1.15, lockShield},
    {"chart.xyaxis.line", 0.95, chartLine},
    {"flame.fill", 1.15, flameFill},
    {"arrow.down.circle.fill", 1.1, arrowDownCircleFill},
    {"exclamationmark.arrow.triangle.2.circlepath", 1.1, arrowTriangleCircle},
    {"xmark", 0.75, xmark},
}};

}  // namespace

// The span points into a constant with static storage, so it stays valid after the call.
std::span<const SymbolOutline> dashboardSymbols() {
    return outlines;
}

}  // namespace halvex
