/*
 * Checks where samples land in a sparkline's frame, then paints one into an image and reads single
 * pixels back. Both tests use the same four CPU samples and a cap of 50, and the pixel test finds
 * its places through sparklinePoint.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "Halvex/Energy/UsageScale.h"
#include "HalvexUI/Charts/Sparkline.h"

namespace halvex {
namespace {

std::vector<ProcessUsage::Sample> cpu(std::initializer_list<double> values) {
    std::vector<ProcessUsage::Sample> samples;
    for (const double value : values) samples.push_back({value, 0, 0});
    return samples;
}

ActiveLimit cap(std::int64_t percent) {
    ActiveLimit limit;
    limit.spec = {ThrottleKind::cap, percent};
    return limit;
}

TEST(Sparkline, NewestSampleAtTheRightEdgeAndValuesOnTheScale) {
    const auto scale = UsageScale::make(cpu({10, 30, 20, 5}), ProcessSort::cpu, cap(50));
    const QRectF frame(0, 0, 88, 46);
    EXPECT_EQ(sparklinePoint(frame, scale, 44, 0), QPointF(88, 46));
    EXPECT_EQ(sparklinePoint(frame, scale, 0, scale.top), QPointF(0, 0));
    // Index 44 is the right edge, so index 41, the oldest of four samples, lies at 88 × 41 / 44 =
    // 82.
    EXPECT_NEAR(sparklinePoint(frame, scale, 41, 0).x(), 88.0 * 41 / 44, 1e-9);
    EXPECT_EQ(sparklinePoint(frame, scale, 44, 1e9).y(), 0) << "kept inside the frame";
}

TEST(Sparkline, DrawsTheCurveOverItsAreaAndTheDashedCapRule) {
    const auto scale = UsageScale::make(cpu({10, 30, 20, 5}), ProcessSort::cpu, cap(50));
    QImage image(200, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QRectF frame(0, 0, 200, 60);
    paintSparkline(painter, frame, scale, {Qt::red, Qt::blue});
    painter.end();

    const int ruleY = int(sparklinePoint(frame, scale, 0, 50).y());
    int blue = 0;
    // In this 200 wide frame the curve starts near x = 186, so the left half holds only the dashed
    // rule.
    for (int x = 0; x < 100; ++x) {
        const QColor pixel = image.pixelColor(x, ruleY);
        // Loose bounds let blended, antialiased pixels count as blue while white, with its full
        // red, does not.
        if (pixel.blue() > 200 && pixel.red() < 150) ++blue;
    }
    EXPECT_GT(blue, 30) << "dashed: about half of the width";
    EXPECT_LT(blue, 70);

    const QPointF newest = sparklinePoint(frame, scale, 44, 5);
    const QColor line = image.pixelColor(int(newest.x()) - 1, int(newest.y()));
    EXPECT_GT(line.red(), 200);
    EXPECT_LT(line.green(), 120) << "the curve ends at the newest sample";
    const QColor area = image.pixelColor(int(newest.x()) - 3, 58);
    EXPECT_LT(area.green(), 250) << "a faint area under the curve";
    EXPECT_GT(area.green(), 180);
    EXPECT_EQ(image.pixelColor(5, 58), QColor(Qt::white)) << "nothing left of the oldest sample";
}

}  // namespace
}  // namespace halvex
