/*
 * Calculates positions, timings and shapes for the tour's drawings. Nothing here reads a clock or
 * paints: callers pass in the time or phase and get plain values back, so the same arguments give
 * the same result. A chart's segments() and dot() share its fields and must follow the same
 * zigzag.
 */
#include "HalvexUI/Onboarding/TourArtGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvex {

std::vector<SailingChartGeometry::Segment> SailingChartGeometry::segments() const {
    std::vector<Segment> result;
    if (cycles <= 0) return result;
    const double step = size.width() / cycles;
    for (int i = 0; i < cycles; ++i) {
        const double x0 = step * i;
        const QPointF low(x0 + step * driftShare, bottomY());
        result.push_back({QLineF(QPointF(x0, topY()), low), false});
        result.push_back({QLineF(low, QPointF(x0 + step, topY())), true});
    }
    return result;
}

SailingChartGeometry::Dot SailingChartGeometry::dot(double phase) const {
    const double travel = bottomY() - topY();
    // The whole part of the scaled phase counts finished cycles and the fraction places the dot
    // within one. With 3 cycles and phase 0.5, scaled is 1.5 and f is 0.5; that is below 0.72, so
    // the dot is drifting, about 69% of the way down.
    const double scaled = cycles * phase;
    const double f = scaled - std::floor(scaled);
    const double x = size.width() * phase;
    if (f < driftShare) return {QPointF(x, topY() + travel * f / driftShare), false};
    return {QPointF(x, topY() + travel * (1 - (f - driftShare) / (1 - driftShare))), true};
}

double SailingChartGeometry::phaseAt(double secondsSinceReference, double loopSeconds) {
    // The negated test also turns away a NaN loop length.
    if (!(loopSeconds > 0) || !std::isfinite(secondsSinceReference)) return stillPhase;
    // fmod keeps the sign of its first argument, so times before the reference need wrapping: -1 s
    // in a 4 s loop becomes 3 s, phase 0.75.
    const double into = std::fmod(secondsSinceReference, loopSeconds);
    return (into < 0 ? into + loopSeconds : into) / loopSeconds;
}

namespace {

/// Times are differences of large clock readings: a microsecond of rounding must not
/// hold a change back.
constexpr double slack = 1e-6;

}  // namespace

bool TopUpLoop::chargingAt(double elapsed) {
    elapsed += slack;
    if (!(elapsed >= firstHold)) return false;
    const double into = std::fmod(elapsed - firstHold, period);
    return into < charge;
}

double TopUpLoop::untilNextChange(double elapsed) {
    elapsed += slack;
    if (!(elapsed >= 0)) return firstHold;
    if (elapsed < firstHold) return firstHold - elapsed;
    // At 4.1 s charging has just ended: into is 2.8, so the wait is 5.3 - 2.8 = 2.5 s, less the
    // slack.
    const double into = std::fmod(elapsed - firstHold, period);
    // Back at the limit, the next top-up starts after the last hold and the first one.
    return into < charge ? charge - into : period - into;
}

QPainterPath caretPath(const QRectF& rect) {
    QPainterPath path;
    path.moveTo(rect.center().x(), rect.top());
    path.lineTo(rect.bottomRight());
    path.lineTo(rect.bottomLeft());
    path.closeSubpath();
    return path;
}

double springProgress(double t, double response, double damping) {
    if (!(t > 0)) return 0;
    if (t >= springSettle(response, damping)) return 1;
    const double omega = 2 * std::numbers::pi / response;
    const double decay = damping * omega;
    // Damping must lie between 0 and 1, both excluded: at 1 this is zero and the division below
    // fails.
    const double damped = omega * std::sqrt(1 - damping * damping);
    return 1 - std::exp(-decay * t) * (std::cos(damped * t) + decay / damped * std::sin(damped * t));
}

// Response 0.5 with damping 0.8 settles after about 0.74 s.
double springSettle(double response, double damping) {
    const double omega = 2 * std::numbers::pi / response;
    // exp(-ζωt) under 1/1000, with the sine's factor allowed for.
    return std::log(1000.0 / std::sqrt(1 - damping * damping)) / (damping * omega);
}

}  // namespace halvex
