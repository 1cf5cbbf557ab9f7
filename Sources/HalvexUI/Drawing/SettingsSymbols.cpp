/*
 * Builds more symbols on the same grid of about 100 units, taking line widths from outlineLine().
 * Solid shapes are joined under a winding fill or with united(), and details are either added as
 * strokes or cut out with subtracted(). A function returns one path in its own coordinates, which
 * may start below zero or pass 100, since SymbolCatalogue moves and scales it by its bounding box.
 * The table at the end ties each name to its function and height share.
 */
#include "HalvexUI/Drawing/SettingsSymbols.h"

#include <QPolygonF>
#include <array>
#include <cmath>
#include <numbers>

#include "HalvexUI/Drawing/OutlineShapes.h"

namespace halvex {
namespace {

/// A gear: a ring of eight teeth round a hole.
QPainterPath gearshapeFill(FontWeight) {
    QPainterPath gear;
    // Teeth and disc overlap, and the default odd-even rule would turn the shared areas into
    // holes. A tooth reaches down to y = 24 while the disc starts at 12, so they join without a
    // gap.
    gear.setFillRule(Qt::WindingFill);
    gear.addEllipse(QPointF(50, 50), 38, 38);
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth;
        tooth.addRoundedRect(QRectF(41, 0, 18, 24), 4, 4);
        QTransform turn;
        // Read from the last call up: the centre goes to the origin, the tooth turns, and the
        // centre goes back. Without the two moves it would swing round the top left corner.
        turn.translate(50, 50);
        turn.rotate(45.0 * i);
        turn.translate(-50, -50);
        gear.addPath(turn.map(tooth));
    }
    return gear.simplified().subtracted(symbolCircle(QPointF(50, 50), 16));
}

/// A battery three quarters full, 190 wide and 100 high.
QPainterPath battery75Percent(FontWeight weight) {
    const double line = outlineLine(weight);
    QPainterPath body;
    // Half a line of inset puts the stroke's outer edge on 0 to 172 by 0 to 100.
    body.addRoundedRect(QRectF(line / 2, line / 2, 172 - line, 100 - line), 22, 22);
    QPainterPath outline = symbolStroke(body, line);
    QPainterPath cap;
    cap.addRoundedRect(QRectF(176, 32, 14, 36), 6, 6);
    QPainterPath level;
    // The charge keeps 8 units clear of the outline's inner edge, and the 0.75 applies to the
    // width left over. With a line of 8 it starts at 16 and is (172 - 16 - 16) * 0.75 = 105 wide,
    // 68 high.
    level.addRoundedRect(QRectF(line + 8, line + 8, (172 - 2 * line - 16) * 0.75, 100 - 2 * line - 16), 10,
                         10);
    return outline.united(cap).united(level);
}

/// A calendar page: a ring-bound top bar over a grid of days.
QPainterPath calendar(FontWeight weight) {
    const double line = outlineLine(weight);
    QPainterPath page;
    page.addRoundedRect(QRectF(line / 2, 8 + line / 2, 100 - line, 92 - line), 16, 16);
    QPainterPath result = symbolStroke(page, line);
    QPainterPath bar;
    bar.addRect(QRectF(0, 14, 100, 20));
    // Clipped to the page, because the bar is a full 100 wide and would otherwise stick out past
    // the sides and rounded corners.
    result = result.united(bar.intersected(page));
    for (const double x : {28.0, 72.0}) {
        QPainterPath ring;
        // The rings start at 0 and the page's outer edge at 8, so it is the rings that bring the
        // symbol to its full 100.
        ring.addRoundedRect(QRectF(x - 5, 0, 10, 22), 5, 5);
        result = result.united(ring);
    }
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            QPainterPath day;
            day.addRoundedRect(QRectF(17 + column * 18, 44 + row * 16, 10, 9), 2, 2);
            result = result.united(day);
        }
    }
    return result;
}

/// A plus sign of two round-ended bars.
QPainterPath plus(FontWeight weight) {
    const double line = outlineLine(weight) + 2;
    QPainterPath cross;
    cross.moveTo(50, 8);
    cross.lineTo(50, 92);
    // A second moveTo starts a separate bar in the same path, so both are stroked together and
    // merged where they cross.
    cross.moveTo(8, 50);
    cross.lineTo(92, 50);
    return symbolStroke(cross, line);
}

/// A waste bin: a lid with its handle over a tapering can with three ribs.
QPainterPath trash(FontWeight weight) {
    const double line = outlineLine(weight);
    QPainterPath can;
    can.moveTo(18, 26);
    can.lineTo(25, 96);
    can.lineTo(75, 96);
    can.lineTo(82, 26);
    QPainterPath shape = symbolStroke(can, line);
    QPainterPath lid;
    lid.moveTo(6, 22);
    lid.lineTo(94, 22);
    lid.moveTo(36, 22);
    lid.lineTo(38, 8);
    lid.lineTo(62, 8);
    lid.lineTo(64, 22);
    // The ribs are added to the lid's path only to share its stroke; each moveTo keeps them apart
    // from the lid.
    for (const double x : {38.0, 50.0, 62.0}) {
        lid.moveTo(x, 38);
        lid.lineTo(x, 84);
    }
    return shape.united(symbolStroke(lid, line));
}

/// The calendar page with a plus badge cut into its lower trailing corner.
QPainterPath calendarBadgePlus(FontWeight weight) {
    const double line = outlineLine(weight);
    const QPainterPath badge = symbolCircle(QPointF(82, 82), 26);
    // The disc is cut before the badge is drawn, so no page edge or day runs through it. At a line
    // of 8 the badge's ring ends at 21 + 4 = 25, inside the cut of 26. It also reaches down to y =
    // 107, so with the plain calendar's height share the page would come out smaller.
    QPainterPath page = calendar(weight).subtracted(badge);
    QPainterPath cross;
    cross.moveTo(82, 66);
    cross.lineTo(82, 98);
    cross.moveTo(66, 82);
    cross.lineTo(98, 82);
    return page.united(symbolStroke(symbolCircle(QPointF(82, 82), 21), line))
        .united(symbolStroke(cross, line));
}

/// A crescent moon.
QPainterPath moonFill(FontWeight) {
    // The bite crosses the disc's right edge, which opens it into a crescent. The disc's top, (50,
    // 0), lies about 41 from the bite's centre, just outside its radius of 40, so the moon keeps
    // its full height of 100.
    return symbolCircle(QPointF(50, 50), 50).subtracted(symbolCircle(QPointF(78, 30), 40));
}

/// A dial with three dots and its needle a third of the way round.
QPainterPath gaugeNeedle(FontWeight weight) {
    const double line = outlineLine(weight);
    QPainterPath dial = symbolStroke(symbolCircle(QPointF(50, 50), 50 - line / 2), line);
    for (const double angle : {150.0, 90.0, 30.0}) {
        const double radians = angle * std::numbers::pi / 180;
        // The sine is subtracted because y grows downwards: 90 degrees gives (50, 20), above the
        // centre.
        dial =
            dial.united(symbolCircle(QPointF(50 + 30 * std::cos(radians), 50 - 30 * std::sin(radians)), 5));
    }
    QPainterPath needle;
    needle.moveTo(50, 56);
    needle.lineTo(28, 34);
    return dial.united(symbolStroke(needle, line)).united(symbolCircle(QPointF(50, 56), 9));
}

/// A lower-case i: a dot over a stem.
QPainterPath info(FontWeight weight) {
    // Everything hangs on the centre line x = stem / 2 + 6, half the foot's length of stem + 12,
    // so the parts stay aligned as the stem widens. A stem of 14 puts it at 13, with the foot's
    // line from 0 to 26.
    const double stem = 14 + 2 * static_cast<int>(weight);
    QPainterPath glyph = symbolCircle(QPointF(stem / 2 + 6, 9), 9);
    QPainterPath body;
    body.moveTo(0, 34);
    body.lineTo(stem / 2 + 6, 34);
    body.lineTo(stem / 2 + 6, 92);
    QPainterPath foot;
    foot.moveTo(0, 92);
    foot.lineTo(stem + 12, 92);
    return glyph.united(symbolStroke(body, stem)).united(symbolStroke(foot, stem));
}

/// A padlock, closed.
QPainterPath lockFill(FontWeight weight) {
    QPainterPath body;
    body.addRoundedRect(QRectF(0, 44, 80, 56), 10, 10);
    QPainterPath shackle;
    shackle.moveTo(18, 48);
    shackle.lineTo(18, 32);
    // The arc starts at the left of its box, (18, 32), where the line before it ends, so no extra
    // segment appears. The negative sweep goes clockwise over the top to (62, 32); a positive one
    // would sag downwards.
    shackle.arcTo(QRectF(18, 10, 44, 44), 180, -180);
    // The legs end at 48, below the body's top at 44, so their round ends vanish inside it.
    shackle.lineTo(62, 48);
    return body.united(symbolStroke(shackle, outlineLine(weight) + 4)).simplified();
}

QPainterPath arrowDown(FontWeight weight) {
    const double line = outlineLine(weight) + 2;
    QPainterPath shaft;
    shaft.moveTo(40, 6);
    shaft.lineTo(40, 92);
    QPainterPath head;
    head.moveTo(6, 58);
    head.lineTo(40, 92);
    head.lineTo(74, 58);
    return symbolStroke(shaft, line).united(symbolStroke(head, line));
}

QPainterPath settingsCheckmark(FontWeight weight) {
    QPainterPath tick;
    tick.moveTo(6, 56);
    tick.lineTo(40, 90);
    tick.lineTo(104, 8);
    return symbolStroke(tick, outlineLine(weight) + 4);
}

/// A seal: a round badge with a scalloped edge of twelve bumps.
QPainterPath sealOutline() {
    QPainterPath seal;
    seal.setFillRule(Qt::WindingFill);
    seal.addEllipse(QPointF(50, 50), 40, 40);
    for (int i = 0; i < 12; ++i) {
        const double angle = i * std::numbers::pi / 6;
        // Centres 38 out with a radius of 12 reach exactly 50, which keeps the seal in a 100 unit
        // box. Neighbouring centres are about 19.7 apart, less than two radii, so the bumps
        // overlap into a closed edge.
        seal.addEllipse(QPointF(50 + 38 * std::cos(angle), 50 + 38 * std::sin(angle)), 12, 12);
    }
    return seal.simplified();
}

QPainterPath seal(FontWeight weight) {
    const QPainterPath outline = sealOutline();
    const double line = outlineLine(weight);
    QTransform inset;
    inset.translate(50, 50);
    // The rim is the outline minus a smaller copy of itself, so its outer edge doesn't move with
    // the weight. A line of 8 scales by 0.84, leaving 8 units at the bumps' tips and slightly less
    // in the hollows between them.
    inset.scale((50 - line) / 50, (50 - line) / 50);
    inset.translate(-50, -50);
    return outline.subtracted(inset.map(outline));
}

QPainterPath checkmarkSealFill(FontWeight weight) {
    QPainterPath tick;
    tick.moveTo(32, 52);
    tick.lineTo(45, 65);
    tick.lineTo(70, 38);
    // Cut out, not drawn on top; a heavier weight widens the gap.
    return sealOutline().subtracted(symbolStroke(tick, outlineLine(weight)));
}

/// A rounded triangle outline with an exclamation mark inside.
QPainterPath warningTriangleOutline(FontWeight weight) {
    const double line = outlineLine(weight);
    QPainterPath triangle;
    triangle.moveTo(56, 6);
    triangle.lineTo(104, 90);
    triangle.lineTo(8, 90);
    // Closing draws the left side, which has no lineTo of its own, and joins it at the top.
    triangle.closeSubpath();
    QPainterPath mark;
    mark.addRoundedRect(QRectF(51, 34, 10, 30), 5, 5);
    mark.addEllipse(QPointF(56, 75), 6, 6);
    return symbolStroke(triangle, line).united(mark);
}

// The catalogue returns the first match across its tables and searches this one before the energy
// and onboarding ones, so a name listed here wins over the same name there.
constexpr std::array<SymbolOutline, 15> settingsOutlines = {{
    {"gearshape.fill", 1.05, gearshapeFill},
    {"battery.75percent", 0.6, battery75Percent},
    {"calendar", 1.0, calendar},
    {"calendar.badge.plus", 1.15, calendarBadgePlus},
    {"plus", 0.9, plus},
    {"trash", 1.0, trash},
    {"moon.fill", 1.0, moonFill},
    {"gauge.with.dots.needle.33percent", 1.05, gaugeNeedle},
    {"info", 1.0, info},
    {"lock.fill", 1.1, lockFill},
    {"arrow.down", 1.0, arrowDown},
    {"checkmark", 0.85, settingsCheckmark},
    {"seal", 1.1, seal},
    {"checkmark.seal.fill", 1.1, checkmarkSealFill},
    {"exclamationmark.triangle", 1.0, warningTriangleOutline},
}};

}  // namespace

std::span<const SymbolOutline> settingsSymbols() {
    return settingsOutlines;
}

}  // namespace halvex
