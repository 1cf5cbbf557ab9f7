#pragma once

#include <QLineF>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <vector>

namespace halvex {

/// The drift chart of the tour's last page, as plain geometry: two levels at fixed
/// heights, a drift-and-recharge zigzag across the width, and a dot that runs along
/// it once per loop.
struct SailingChartGeometry {
    /// Distance of the two levels from the top and the bottom edge.
    static constexpr double inset = 26;
    /// The phase drawn when the chart stands still.
    static constexpr double stillPhase = 0.45;

    struct Segment {
        QLineF line;
        bool charging = false;  ///< a recharge (green) rather than a drift
    };
    struct Dot {
        QPointF centre;
        bool charging = false;
    };

    QSizeF size;
    int cycles = 3;
    double driftShare = 0.72;

    double topY() const { return inset; }
    double bottomY() const { return size.height() - inset; }
    /// Drift then charge segments, cycle by cycle.
    std::vector<Segment> segments() const;
    /// Where the dot is at `phase` (0 up to 1 across the chart).
    Dot dot(double phase) const;

    /// The loop's phase at `secondsSinceReference`: 0 up to 1, `loopSeconds` per loop.
    static double phaseAt(double secondsSinceReference, double loopSeconds);
};

/// The top-up demonstration's loop: held at the limit for 1.3 s, charging to 100 %
/// for 2.8 s, back at the limit for 1.2 s, and round again (so the limit holds 2.5 s
/// between top-ups).
struct TopUpLoop {
    static constexpr double firstHold = 1.3;
    static constexpr double charge = 2.8;
    static constexpr double lastHold = 1.2;
    static constexpr double period = firstHold + charge + lastHold;

    /// Whether the drawing shows charging `elapsed` seconds after the loop began.
    static bool chargingAt(double elapsed);
    /// Seconds from `elapsed` to the loop's next change.
    static double untilNextChange(double elapsed);
};

/// The little arrow on top of the mock dashboard: from the middle of the top edge to
/// the bottom-right corner, then the bottom-left corner, closed.
QPainterPath caretPath(const QRectF& rect);

/// A damped spring from 0 to 1 (response `response` seconds, damping fraction
/// `damping` below 1) at `t` seconds; exactly 1 from `springSettle(response, damping)` on.
double springProgress(double t, double response, double damping);
/// When the spring counts as settled: its remaining motion is under a thousandth.
double springSettle(double response, double damping);

}  // namespace halvex
