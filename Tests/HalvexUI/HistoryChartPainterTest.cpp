/*
 * Paints a charge history into an off-screen image and reads single pixels back to prove where the
 * line, the area below it and the limit land, then asks the same painter for its time labels. Both
 * tests start from one hour of made-up samples, turned into a chart that the painter takes
 * together with its bounds. Expected positions are worked out from the plot area the painter
 * itself reports, so its margins can change without breaking the checks.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "HalvexUI/Charts/HistoryChartPainter.h"
#include "HalvexUI/Drawing/Canvas.h"
#include "HalvexUI/Drawing/Palette.h"

namespace halvex {
namespace {

// A zero offset makes the expected label texts hold whatever time zone the machine is in.
const FixedOffsetCalendar utcCalendar(0);

// The start is 09:00 UTC. With 61 samples 60 s apart the last one lies 3600 s later, at 10:00, and
// the charge has fallen from 90 to 30 by then.
std::vector<HistorySample> falling(int count, double spacing) {
    std::vector<HistorySample> samples;
    for (int index = 0; index < count; ++index) {
        samples.push_back(HistorySample{Date::fromUnix(1773219600 + index * spacing), 90 - index, false,
                                        false, -8.0 - index, 9.0, 30.0 + index * 0.1});
    }
    return samples;
}

bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(HistoryChartPainterTest, TheChargeLineTheLimitAndTheLabels) {
    const auto chart =
        HistoryChart::make(falling(61, 60), ChartMetric::charge, ChartRange::h3, 50, utcCalendar);
    const QRectF bounds(0, 0, 274, 120);
    // Two image pixels to the point, so 548 by 240 for these bounds. The pixel() helper below
    // scales by the same 2; the two must change together.
    QImage image = makeCanvas(bounds.size(), 2);
    image.fill(Qt::white);
    QPainter painter(&image);
    const HistoryChartPainter chartPainter(Appearance::light);
    chartPainter.paint(painter, bounds, chart);
    painter.end();

    const QRectF plot = chartPainter.plotArea(bounds, chart);
    EXPECT_GT(plot.width(), 200);
    EXPECT_LT(plot.right(), bounds.right());
    EXPECT_LT(plot.bottom(), bounds.bottom());
    const auto pixel = [&](QPointF point) { return image.pixelColor((point * 2).toPoint()); };

    // The first point (90 %) is on the green line, at the plot's leading edge.
    const QPointF first = HistoryChartPainter::position(chart.series[0].points.front(), chart, plot);
    EXPECT_NEAR(first.x(), plot.left(), 1e-9);
    EXPECT_NEAR(first.y(), plot.bottom() - 0.9 * plot.height(), 1e-9);
    EXPECT_TRUE(near(pixel(first + QPointF(1, 0)), Palette::green(), 60))
        << pixel(first).name().toStdString();
    // Below the line, the faint green area; above it, nothing.
    const QColor area = pixel(QPointF(first.x() + 2, plot.bottom() - 2));
    EXPECT_GT(area.green(), area.red());
    EXPECT_EQ(pixel(QPointF(first.x() + 2, plot.top() + 1)).green(),
              pixel(QPointF(first.x() + 2, plot.top() + 1)).red());
    // The dashed limit at 50 %, blue, starting with a dash.
    const double limitY = plot.bottom() - 0.5 * plot.height();
    const QColor dash = pixel(QPointF(plot.left() + 1.5, limitY));
    // The limit crosses the green area here, so both samples carry that tint. Comparing blue minus
    // red between them leaves the dash's own colour.
    const QColor gap = pixel(QPointF(plot.left() + 4.5, limitY));
    EXPECT_GT(dash.blue() - dash.red(), gap.blue() - gap.red() + 40);

    // An hour holds five quarter hours; at most three marks makes them half-hourly.
    const auto labels = chartPainter.timeLabels(bounds, chart);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].first.toStdString(), "09:00");
    EXPECT_EQ(labels[1].first.toStdString(), "09:30");
    EXPECT_EQ(labels[2].first.toStdString(), "10:00");
    for (const auto& [text, box] : labels)
        EXPECT_LE(box.right(), bounds.right() + 1e-9) << text.toStdString();
}

TEST(HistoryChartPainterTest, LabelsThatWouldCollideOrRunOffAreLeftOut) {
    const auto chart =
        HistoryChart::make(falling(61, 60), ChartMetric::charge, ChartRange::h3, 50, utcCalendar);
    // So narrow that the three labels cannot stand side by side.
    const QRectF bounds(0, 0, 70, 120);
    const auto labels = HistoryChartPainter(Appearance::light).timeLabels(bounds, chart);
    ASSERT_FALSE(labels.empty());
    EXPECT_LT(labels.size(), 3u);
    EXPECT_EQ(labels[0].first.toStdString(), "09:00");
    for (std::size_t index = 1; index < labels.size(); ++index) {
        // Neighbouring boxes may touch but not overlap.
        EXPECT_GE(labels[index].second.left(), labels[index - 1].second.right());
    }
}

}  // namespace
}  // namespace halvex
