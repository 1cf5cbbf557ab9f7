/*
 * Checks the chart curve through the elements of its painter path. Neighbouring samples are joined
 * by cubics whose height must stay between the two samples, and samples sharing an x by a straight
 * line. The tangents behind the cubics are tested separately, as is input too short for a curve.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "HalvexUI/Charts/MonotoneCurve.h"

namespace halvex {
namespace {

// The y of every curve segment, sampled densely, against the range of its two ends.
void expectNoOvershoot(const std::vector<QPointF>& points, const char* name) {
    const QPainterPath path = monotoneCurvePath(points);
    // One element for the move to the start and three for each cubic: four points give 10.
    ASSERT_EQ(path.elementCount(), 1 + 3 * static_cast<int>(points.size() - 1)) << name;
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        // Element 3k is both the end of the previous cubic and the start of this one.
        const QPointF p0 = path.elementAt(static_cast<int>(3 * k));
        const QPointF p1 = path.elementAt(static_cast<int>(3 * k + 1));
        const QPointF p2 = path.elementAt(static_cast<int>(3 * k + 2));
        const QPointF p3 = path.elementAt(static_cast<int>(3 * k + 3));
        EXPECT_EQ(p3, points[k + 1]) << name << " segment " << k;
        const double low = std::min(points[k].y(), points[k + 1].y());
        const double high = std::max(points[k].y(), points[k + 1].y());
        for (int step = 0; step <= 100; ++step) {
            const double t = step / 100.0, u = 1 - t;
            const double y =
                u * u * u * p0.y() + 3 * u * u * t * p1.y() + 3 * u * t * t * p2.y() + t * t * t * p3.y();
            // The slack absorbs rounding only; on a flat segment low and high are equal.
            EXPECT_GE(y, low - 1e-9) << name << " segment " << k << " t " << t;
            EXPECT_LE(y, high + 1e-9) << name << " segment " << k << " t " << t;
        }
    }
}

// In "steep then flat" the slopes are 100, 1 and 1. Simply averaging the first two gives a tangent
// of 50.5 at the second point, which would carry the curve well above 101, so tangents must be
// limited.
TEST(MonotoneCurve, NeverLeavesTheRangeOfTwoNeighbouringSamples) {
    const struct {
        const char* name;
        std::vector<QPointF> points;
    } cases[] = {
        {"step", {{0, 0}, {1, 0}, {2, 10}, {3, 10}}},
        {"steep then flat", {{0, 0}, {1, 100}, {2, 101}, {3, 102}}},
        {"peak", {{0, 0}, {1, 5}, {2, 0}}},
        {"uneven spacing", {{0, 0}, {0.1, 50}, {10, 60}, {10.5, 0}}},
        {"noisy", {{0, 3}, {1, 7}, {2, 2}, {3, 9}, {4, 9}, {5, 1}}},
        {"two points", {{0, 1}, {4, 3}}},
    };
    for (const auto& c : cases) expectNoOvershoot(c.points, c.name);
}

TEST(MonotoneCurve, TangentsAreFlatAtTurnsAndOnFlatSides) {
    // The slopes between these samples are 5, -5, 0 and 2. A change of sign or a zero slope on
    // either side makes the tangent zero; the last sample takes the slope of its only side.
    const std::vector<QPointF> points{{0, 0}, {1, 5}, {2, 0}, {3, 0}, {4, 2}};
    const std::vector<double> tangents = monotoneTangents(points);
    ASSERT_EQ(tangents.size(), points.size());
    EXPECT_EQ(tangents[1], 0.0);  // the peak
    EXPECT_EQ(tangents[2], 0.0);  // the start of the flat side
    EXPECT_EQ(tangents[3], 0.0);  // its end
    EXPECT_DOUBLE_EQ(tangents[4], 2.0);
}

TEST(MonotoneCurve, DegenerateInputs) {
    EXPECT_TRUE(monotoneCurvePath(std::vector<QPointF>{}).isEmpty());
    // A lone sample leaves just the move to its position, with nothing to stroke.
    const QPainterPath lone = monotoneCurvePath(std::vector<QPointF>{{2, 3}});
    ASSERT_EQ(lone.elementCount(), 1);
    EXPECT_EQ(QPointF(lone.elementAt(0)), QPointF(2, 3));
    // Two samples at one moment are joined straight, not by a curve with infinite slopes.
    const QPainterPath same = monotoneCurvePath(std::vector<QPointF>{{0, 0}, {1, 1}, {1, 4}, {2, 5}});
    // A move, a cubic, the line and another cubic: 8 elements, with the line at index 4.
    EXPECT_EQ(same.elementCount(), 1 + 3 + 1 + 3);
    EXPECT_TRUE(same.elementAt(4).isLineTo());
}

}  // namespace
}  // namespace halvex
