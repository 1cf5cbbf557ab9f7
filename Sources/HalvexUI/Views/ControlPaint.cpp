/*
 * Paints the parts of controls: fields, faces, steppers, check boxes, sliders, scroll thumbs,
 * panels and focus rings. ControlColors::of derives one set of colours from a palette, and the
 * painters take that set with a box and flags for the state to show, keeping nothing between
 * calls. Fills go down first, then the edge, then any focus ring, so the ring lies on top where
 * they meet. The ring overloads that take a widget ask KeyboardFocus whether to draw and fetch the
 * colours themselves.
 */
#include "HalvexUI/Views/ControlPaint.h"

#include <QPainterPath>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/KeyboardFocus.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

/// Strokes a rounded rectangle's hairline along the inside of `box`.
void hairline(QPainter& painter, const QRectF& box, double radius, const QColor& color) {
    // A pen 1 wide reaches half a point to either side of its path. On a box from 0 to 20 the path
    // runs from 0.5 to 19.5, so the line covers 0 to 1 and 19 to 20 and stays inside.
    const QRectF line = box.adjusted(0.5, 0.5, -0.5, -0.5);
    // The radius shrinks with the inset to keep the curve parallel to the box's own corner, and
    // stops at half the shorter side, where the ends become semicircles.
    const double r = std::clamp(radius - 0.5, 0.0, std::min(line.width(), line.height()) / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(line, r, r);
    painter.restore();
}

// Joins the points in order as one open path, so the joins are rounded as well as the two ends.
// Separate lines would overlap at the corners and show there in a translucent colour.
void strokePolyline(QPainter& painter, std::initializer_list<QPointF> points, const QColor& color,
                    double width) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first) {
            path.moveTo(point);
        } else {
            path.lineTo(point);
        }
        first = false;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

/// One half of a stepper: the upper rounded at its top, the lower at its bottom.
void stepperHalf(QPainter& painter, const QRectF& box, bool upper, const ControlColors& colors,
                 bool pressed) {
    // The outline runs along the inside of the box, so its hairline stays sharp.
    const QRectF line = box.adjusted(0.5, upper ? 0.5 : 0, -0.5, upper ? 0 : -0.5);
    // Each half is rounded at one end, so an arc may take the full height, but two of them must
    // share the width.
    const double r = std::min({ControlPaint::radius - 1, line.width() / 2, line.height()});
    QPainterPath half;
    if (upper) {
        half.moveTo(line.left(), line.bottom());
        half.lineTo(line.left(), line.top() + r);
        // Qt measures arc angles counter-clockwise from three o'clock: starting at 180 and
        // sweeping -90 goes clockwise from the left side to the top.
        half.arcTo(QRectF(line.left(), line.top(), 2 * r, 2 * r), 180, -90);
        half.lineTo(line.right() - r, line.top());
        half.arcTo(QRectF(line.right() - 2 * r, line.top(), 2 * r, 2 * r), 90, -90);
        half.lineTo(line.right(), line.bottom());
    } else {
        half.moveTo(line.left(), line.top());
        half.lineTo(line.left(), line.bottom() - r);
        // The lower half is traced the other way round, down the left side first, so its sweeps
        // are positive: 180 to 270 is left to bottom, then 270 to 360 is bottom to right.
        half.arcTo(QRectF(line.left(), line.bottom() - 2 * r, 2 * r, 2 * r), 180, 90);
        half.lineTo(line.right() - r, line.bottom());
        half.arcTo(QRectF(line.right() - 2 * r, line.bottom() - 2 * r, 2 * r, 2 * r), 270, 90);
        half.lineTo(line.right(), line.top());
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.face);
    // Filling treats an open path as closed, so both halves fill whole although neither is closed
    // yet.
    painter.drawPath(half);
    // The pressed tint goes over the face but under the outline, which keeps its colour.
    if (pressed) {
        painter.setBrush(scaledAlpha(colors.primary, 0.1));
        painter.drawPath(half);
    }
    painter.setPen(QPen(colors.edge, 1));
    painter.setBrush(Qt::NoBrush);
    // The upper half closes the middle; the lower one leaves it open, so it is one line.
    if (upper) half.closeSubpath();
    painter.drawPath(half);
    painter.restore();
}

/// `color` moved `share` of the way to `target`, channel by channel.
QColor towards(const QColor& color, const QColor& target, double share) {
    // A share of 0 keeps the colour and 1 gives the target; a channel at 0.2 moved 0.3 of the way
    // to 1 becomes 0.44. Alpha is not carried over, so the result is opaque.
    const auto channel = [share](double from, double to) { return from + (to - from) * share; };
    return QColor::fromRgbF(static_cast<float>(channel(color.redF(), target.redF())),
                            static_cast<float>(channel(color.greenF(), target.greenF())),
                            static_cast<float>(channel(color.blueF(), target.blueF())));
}

}  // namespace

// Gathers every colour the painters use for one palette. Light or dark is decided once, from the
// palette itself, so a set never mixes the two; the set is a snapshot and has to be made again
// when the palette changes.
ControlColors ControlColors::of(const QPalette& palette) {
    const Appearance appearance = appearanceOf(palette);
    const bool dark = appearance == Appearance::dark;
    const QColor primary = primaryColor(appearance);
    ControlColors c;
    c.appearance = appearance;
    c.primary = primary;
    c.secondary = secondaryColor(appearance);
    c.window = palette.color(QPalette::Window);
    // On dark, fields and faces are lighter than the window, as raised controls read there.
    c.field = dark ? grey(1.0, 0.07) : grey(1.0);
    c.face = dark ? grey(1.0, 0.12) : grey(1.0);
    c.edge = scaledAlpha(primary, dark ? 0.22 : 0.2);
    // Taken from the active group by name, so the accent doesn't change with the palette's current
    // group as the window colour above can.
    c.accent = palette.color(QPalette::Active, QPalette::Highlight);
    c.onAccent = Qt::white;
    // The ring is the application's accent wherever a control tints its own highlight (an
    // orange slider). The accent reads at 2.7:1 on the light window and 4:1 on the dark
    // one: deepened on light and lightened on dark, the ring stands at 4.5:1 or more on
    // either. Its lining is white on light, black on dark: each 4.5:1 or more against the
    // accent fill that carries white text, and 3:1 or more against the ring.
    c.focus = dark ? towards(Palette::blue(), Qt::white, 0.3) : towards(Palette::blue(), Qt::black, 0.25);
    c.focusLining = dark ? QColor(Qt::black) : QColor(Qt::white);
    c.panel = dark ? grey(0.17) : grey(0.98);
    c.track = scaledAlpha(primary, dark ? 0.22 : 0.14);
    c.knob = dark ? grey(0.82) : grey(1.0);
    // The thumb is the primary colour: darker than the window on light, lighter on dark.
    c.thumb = scaledAlpha(primary, 0.35);
    c.thumbActive = scaledAlpha(primary, 0.55);
    return c;
}

namespace ControlPaint {

// Draws two touching lines, the focus colour outside and its lining inside, around the box grown
// by the outset. The radius grows by the same amount to stay parallel: a radius of 6 with an
// outset of 3 gives 9 at the ring's outer edge.
void focusRing(QPainter& painter, const QRectF& box, double radius, const ControlColors& colors,
               double outset) {
    const QRectF outer = box.adjusted(-outset, -outset, outset, outset);
    const double outerRadius = radius + outset;
    // Each line is stroked along its middle, so its two points lie wholly inside the ring.
    const auto rounded = [&outer, outerRadius](double inset) {
        const QRectF line = outer.adjusted(inset, inset, -inset, -inset);
        const double r = std::clamp(outerRadius - inset, 0.0, std::min(line.width(), line.height()) / 2);
        QPainterPath path;
        path.addRoundedRect(line, r, r);
        return path;
    };
    // Each line is half the ring wide. The outer one is centred 0.5 of a line in and covers 0 to
    // 1; the lining is centred 1.5 in and covers 1 to 2, so they meet without a gap or an overlap.
    constexpr double line = focusRingWidth / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Whole even on a control that dims while pressed: a faded ring loses its contrast.
    painter.setOpacity(1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colors.focusLining, line));
    painter.drawPath(rounded(line * 1.5));
    painter.setPen(QPen(colors.focus, line));
    painter.drawPath(rounded(line / 2));
    painter.restore();
}

void focusRing(QPainter& painter, const QWidget& control, const QRectF& box, double radius, double outset) {
    // The palette is turned into colours only when the ring is to be shown.
    if (KeyboardFocus::shown(control))
        focusRing(painter, box, radius, ControlColors::of(control.palette()), outset);
}

void textFocusRing(QPainter& painter, const QWidget& control, const QRectF& text) {
    focusRing(painter, control, text, 4, textFocusPadding);
}

// For a widget that is all text: the rectangle is shrunk by the padding and the call above grows
// it again, so the ring's outer edge falls on the widget's edge and isn't clipped.
void textFocusRing(QPainter& painter, const QWidget& control) {
    const double pad = textFocusPadding;
    textFocusRing(painter, control, QRectF(control.rect()).adjusted(pad, pad, -pad, -pad));
}

void field(QPainter& painter, const QRectF& box, const ControlColors& colors, bool focused) {
    fillRounded(painter, box, radius, colors.field);
    hairline(painter, box, radius, colors.edge);
    if (focused) focusRing(painter, box, radius, colors);
}

// The pressed tint is 10 % of the primary colour, so it darkens a light face and lightens a dark
// one.
void face(QPainter& painter, const QRectF& box, const ControlColors& colors, bool focused, bool pressed) {
    fillRounded(painter, box, radius, colors.face);
    if (pressed) fillRounded(painter, box, radius, scaledAlpha(colors.primary, 0.1));
    hairline(painter, box, radius, colors.edge);
    if (focused) focusRing(painter, box, radius, colors);
}

void stepper(QPainter& painter, const QRectF& box, const StepperLook& look, const ControlColors& colors) {
    // Rounding puts the joint on a whole coordinate: a box from 0 to 25 splits at 13, into halves
    // 13 and 12 high. Both halves use the same middle, so no gap opens between them.
    const double middle = std::round(box.center().y());
    const QRectF upper(box.left(), box.top(), box.width(), middle - box.top());
    const QRectF lower(box.left(), middle, box.width(), box.bottom() - middle);
    const auto ink = [&colors](bool can, bool pressed) {
        // Being unable to move is tested first, so a half at its limit stays faded even while
        // pressed.
        return !can ? scaledAlpha(colors.secondary, 0.4) : pressed ? colors.primary : colors.secondary;
    };
    stepperHalf(painter, upper, true, colors, look.risePressed);
    stepperHalf(painter, lower, false, colors, look.fallPressed);
    // Both chevrons are moved half a point towards the joint, away from the outer edges.
    chevron(painter, upper.translated(0, 0.5), Qt::UpArrow, 7, ink(look.canRise, look.risePressed));
    chevron(painter, lower.translated(0, -0.5), Qt::DownArrow, 7, ink(look.canFall, look.fallPressed));
    if (look.focused) focusRing(painter, box, radius, colors);
}

// Draws an open arrowhead centred in the box. The box gives the centre alone; the size sets the
// extent, so the arrowhead may reach past a small box.
void chevron(QPainter& painter, const QRectF& box, Qt::ArrowType direction, double size,
             const QColor& color) {
    const QPointF c = box.center();
    // A size of 7 gives 3.5 and 1.75: an up arrow spans 7 across and 3.5 from tip to ends, before
    // the pen's width. Since y grows downwards, its tip is at minus the rise.
    const double half = size / 2, rise = size / 4;
    switch (direction) {
        case Qt::UpArrow:
            strokePolyline(painter,
                           {c + QPointF(-half, rise), c + QPointF(0, -rise), c + QPointF(half, rise)}, color,
                           1.5);
            break;
        case Qt::DownArrow:
            strokePolyline(painter,
                           {c + QPointF(-half, -rise), c + QPointF(0, rise), c + QPointF(half, -rise)}, color,
                           1.5);
            break;
        case Qt::LeftArrow:
            strokePolyline(painter,
                           {c + QPointF(rise, -half), c + QPointF(-rise, 0), c + QPointF(rise, half)}, color,
                           1.5);
            break;
        case Qt::RightArrow:
            strokePolyline(painter,
                           {c + QPointF(-rise, -half), c + QPointF(rise, 0), c + QPointF(-rise, half)}, color,
                           1.5);
            break;
        case Qt::NoArrow:
            break;
    }
}

// Ignores the box's size and works from its centre: the two chevrons are centred 4 above and 4
// below it.
void upDownChevrons(QPainter& painter, const QRectF& box, const QColor& color) {
    const QPointF c = box.center();
    chevron(painter, QRectF(c.x() - 4, c.y() - 6, 8, 4), Qt::UpArrow, 7, color);
    chevron(painter, QRectF(c.x() - 4, c.y() + 2, 8, 4), Qt::DownArrow, 7, color);
}

void checkMark(QPainter& painter, const QRectF& box, const QColor& color, double width) {
    // Maps fractions of the box to points, so the mark scales with it: in a box of 16 at the
    // origin the strokes run from (3.2, 8.48) through (6.72, 11.84) to (12.8, 4.48).
    const auto at = [&box](double x, double y) {
        return QPointF(box.left() + x * box.width(), box.top() + y * box.height());
    };
    strokePolyline(painter, {at(0.2, 0.53), at(0.42, 0.74), at(0.8, 0.28)}, color, width);
}

void checkBox(QPainter& painter, const QRectF& box, Qt::CheckState state, const ControlColors& colors,
              bool focused) {
    constexpr double boxRadius = 4;
    if (state == Qt::Unchecked) {
        fillRounded(painter, box, boxRadius, colors.field);
        hairline(painter, box, boxRadius, colors.edge);
    } else {
        fillRounded(painter, box, boxRadius, colors.accent);
        if (state == Qt::Checked) {
            checkMark(painter, box, colors.onAccent, 2);
        } else {
            // The partly checked state is a level dash over the middle 46 %: from 4.32 to 11.68 in
            // a box 16 wide.
            const double y = box.center().y();
            strokePolyline(
                painter,
                {QPointF(box.left() + box.width() * 0.27, y), QPointF(box.right() - box.width() * 0.27, y)},
                colors.onAccent, 2);
        }
    }
    if (focused) focusRing(painter, box, boxRadius, colors, 3);
}

// Draws the groove and its filled part along either axis. The fill position is a coordinate in the
// painter's space, not a share of the range, and the clearance is the gap kept on each side of it.
void sliderTrack(QPainter& painter, const QRectF& groove, Qt::Orientation orientation, double fillTo,
                 bool fromEnd, const ControlColors& colors, double clearance) {
    constexpr double thickness = 4;
    const bool horizontal = orientation == Qt::Horizontal;
    const QRectF track =
        horizontal ? QRectF(groove.left(), groove.center().y() - thickness / 2, groove.width(), thickness)
                   : QRectF(groove.center().x() - thickness / 2, groove.top(), thickness, groove.height());
    const double start = horizontal ? track.left() : track.top();
    const double end = horizontal ? track.right() : track.bottom();
    // A position outside the groove is pulled to its nearer end.
    const double split = std::clamp(fillTo, start, end);
    // The stretch of the track from `from` to `to` along it, as a capsule; none when empty.
    const auto span = [&](double from, double to, const QColor& color) {
        if (to <= from) return;
        fillCapsule(painter,
                    horizontal ? QRectF(from, track.top(), to - from, thickness)
                               : QRectF(track.left(), from, thickness, to - from),
                    color);
    };
    // The gap has to be left out of the track as well as the fill, or the track would show through
    // it. On a groove from 0 to 100 with the position at 40 and a clearance of 8, the pieces are 0
    // to 32 and 48 to 100. At position 5 the first would end at -3 and is skipped.
    if (clearance > 0) {
        span(start, split - clearance, colors.track);
        span(split + clearance, end, colors.track);
    } else {
        // Without a gap the track is one capsule, so no rounded ends show at the split beneath the
        // fill.
        span(start, end, colors.track);
    }
    // The end is the right of a horizontal track and the bottom of a vertical one, so a vertical
    // slider that fills upwards needs this flag.
    if (fromEnd) {
        span(split + clearance, end, colors.accent);
    } else {
        span(start, split - clearance, colors.accent);
    }
}

void sliderHandle(QPainter& painter, const QRectF& box, const ControlColors& colors, bool focused,
                  bool pressed) {
    // The shorter side sets the diameter, so the knob stays round and centred in a box that isn't
    // square.
    const double diameter = std::min(box.width(), box.height());
    const QRectF knob(box.center().x() - diameter / 2, box.center().y() - diameter / 2, diameter, diameter);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow under the knob, then the knob with its hairline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(grey(0.0, colors.appearance == Appearance::dark ? 0.3 : 0.12));
    // The shadow is the same circle one point lower, so it reaches a point below the knob and the
    // box must leave room for it.
    painter.drawEllipse(knob.adjusted(0, 1, 0, 1));
    painter.setBrush(pressed ? colors.knob.darker(108) : colors.knob);
    painter.setPen(QPen(grey(0.0, 0.2), 0.75));
    painter.drawEllipse(knob.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
    // With half the diameter as its radius the ring is a circle around the knob.
    if (focused) focusRing(painter, knob, diameter / 2, colors, sliderRingOutset);
}

void scrollThumb(QPainter& painter, const QRectF& box, Qt::Orientation orientation,
                 const ControlColors& colors, bool active) {
    // An active thumb is wider: across a bar of 12 it takes 8 instead of 6. The gap of 2 at its
    // ends stays the same, so its length doesn't jump.
    const double inset = active ? 2 : 3;
    const QRectF thumb =
        orientation == Qt::Vertical ? box.adjusted(inset, 2, -inset, -2) : box.adjusted(2, inset, -2, -inset);
    fillCapsule(painter, thumb, active ? colors.thumbActive : colors.thumb);
}

void panel(QPainter& painter, const QRectF& box, const ControlColors& colors) {
    painter.fillRect(box, colors.panel);
    painter.save();
    painter.setPen(QPen(colors.edge, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-point inset keeps the border within the filled box, whose corners are square.
    painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

void menuHighlight(QPainter& painter, const QRectF& box, const ControlColors& colors) {
    // One less than the controls' own radius, as for the stepper's corners.
    fillRounded(painter, box, radius - 1, colors.accent);
}

void separator(QPainter& painter, const QRectF& box, Qt::Orientation orientation,
               const ControlColors& colors) {
    const QColor line = scaledAlpha(colors.primary, 0.12);
    if (orientation == Qt::Horizontal) {
        // Flooring the centre puts the line on a whole coordinate: in a box from 0 to 9 it covers
        // 4 to 5 instead of straddling two rows.
        painter.fillRect(QRectF(box.left(), std::floor(box.center().y()), box.width(), 1), line);
    } else {
        painter.fillRect(QRectF(std::floor(box.center().x()), box.top(), 1, box.height()), line);
    }
}

}  // namespace ControlPaint
}  // namespace halvex
