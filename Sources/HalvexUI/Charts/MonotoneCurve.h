#pragma once

#include <QPainterPath>
#include <QPointF>
#include <span>
#include <vector>

namespace halvex {

/// The slopes at each point of a monotone cubic through `points` (x increasing),
/// by Fritsch and Carlson: between two neighbouring samples the curve stays within
/// their values, so a chart never shows a peak or dip that was not measured.
std::vector<double> monotoneTangents(std::span<const QPointF> points);

/// The monotone cubic through `points` as Bézier segments. Points whose x does not
/// increase are joined by a straight line; one point is a lone move, none an empty path.
QPainterPath monotoneCurvePath(std::span<const QPointF> points);

}  // namespace halvex
