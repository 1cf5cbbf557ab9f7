/*
 * Checks the onboarding illustrations from their arithmetic up to their pixels. The geometry, loop
 * and spring functions are tested first as pure functions of phase or time. The widgets are then
 * run on a manual clock inside a window, where showing starts an animation and hiding stops it.
 * The last test paints the chart into an image and reads the colour of the dot at the place the
 * geometry gives.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <memory>

#include "EventLoopWait.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Onboarding/LimitArt.h"
#include "HalvexUI/Onboarding/SailingArt.h"
#include "HalvexUI/Onboarding/TopUpArt.h"
#include "HalvexUI/Onboarding/TourArtGeometry.h"
#include "Platform/Clock.h"

namespace halvex::test {
namespace {

// At this height the two levels lie at y = 26 and y = 124 - 26 = 98, 72 pixels apart; the expected
// values below rest on that.
constexpr QSizeF chart(380, 124);

TEST(SailingChartGeometryTest, TheStillDotSitsOnTheSecondDriftAtThirtyFivePerCentOfItsWay) {
    // Three cycles, each drifting for 0.72 of its length. The still phase 0.45 is 1.35 cycles, so
    // the dot is 0.35 into the second one: x = 171 and y = 26 + 72 * 0.35 / 0.72 = 61.
    const SailingChartGeometry geometry{chart, 3, 0.72};
    const auto dot = geometry.dot(SailingChartGeometry::stillPhase);
    EXPECT_DOUBLE_EQ(dot.centre.x(), 0.45 * 380);
    EXPECT_NEAR(dot.centre.y(), 26 + (124 - 52) * 0.35 / 0.72, 1e-9);
    EXPECT_FALSE(dot.charging);
}

TEST(SailingChartGeometryTest, TheDotFollowsTheZigzagAcrossEachCycle) {
    const SailingChartGeometry geometry{chart, 3, 0.72};
    struct Case {
        double phase;
        double y;
        bool charging;
    };
    const double third = 1.0 / 3;
    // The phase times three gives the cycle and the fraction f within it. Up to 0.72 the dot
    // sinks, and from exactly 0.72 on it counts as charging. At f = 0.86 it has done 0.14 of the
    // 0.28 left, so y = 98 - 36 = 62.
    for (const Case& c : std::initializer_list<Case>{
             {0, 26, false},                        // the top line, starting to drift
             {third * 0.72, 98, true},              // f = driftShare: at the bottom, green, climbing
             {third * 0.86, 62, true},              // halfway up the recharge
             {third, 26, false},                    // the next cycle starts at the top
             {2 * third + third * 0.36, 62, false}  // halfway down the third drift
         }) {
        const auto dot = geometry.dot(c.phase);
        EXPECT_NEAR(dot.centre.y(), c.y, 1e-6) << c.phase;
        EXPECT_EQ(dot.charging, c.charging) << c.phase;
        // Across the chart the dot moves evenly, whichever way it is going.
        EXPECT_NEAR(dot.centre.x(), 380 * c.phase, 1e-9);
    }
}

TEST(SailingChartGeometryTest, SegmentsAlternateDriftAndChargeBetweenTheTwoLevels) {
    const auto segments = SailingChartGeometry{chart, 3, 0.72}.segments();
    ASSERT_EQ(segments.size(), 6u);
    // A cycle is about 126.67 wide: the drift takes 91.2 of it and the recharge the other 35.47.
    const double step = 380.0 / 3;
    for (int i = 0; i < 3; ++i) {
        const auto& drift = segments[2 * i];
        const auto& charge = segments[2 * i + 1];
        EXPECT_FALSE(drift.charging);
        EXPECT_TRUE(charge.charging);
        EXPECT_EQ(drift.line.p1(), QPointF(step * i, 26));
        EXPECT_NEAR(drift.line.p2().x(), step * i + step * 0.72, 1e-9);
        EXPECT_EQ(drift.line.p2().y(), 98);
        // Compared exactly, not nearly: the recharge starts from the very point where the drift
        // ends, so the line has no gap.
        EXPECT_EQ(charge.line.p1(), drift.line.p2());
        EXPECT_NEAR(charge.line.p2().x(), step * (i + 1), 1e-9);
        EXPECT_EQ(charge.line.p2().y(), 26);
    }
}

TEST(SailingChartGeometryTest, ThePhaseIsTheTimeSinceTheReferenceDateModuloTheLoop) {
    EXPECT_DOUBLE_EQ(SailingChartGeometry::phaseAt(0, 9), 0);
    EXPECT_DOUBLE_EQ(SailingChartGeometry::phaseAt(4.5, 9), 0.5);
    EXPECT_DOUBLE_EQ(SailingChartGeometry::phaseAt(9 * 1000 + 2.25, 9), 0.25);
    // A time before the reference date wraps into the range from 0 to 1: -2.25 / 9 is -0.25, which
    // becomes 0.75. A loop of no length gives the still phase in place of a division by zero.
    EXPECT_DOUBLE_EQ(SailingChartGeometry::phaseAt(-2.25, 9), 0.75);
    EXPECT_DOUBLE_EQ(SailingChartGeometry::phaseAt(5, 0), SailingChartGeometry::stillPhase);
}

TEST(TopUpLoopTest, HoldsChargesAndHoldsAgainRoundAndRound) {
    struct Case {
        double elapsed;
        bool charging;
        double next;
    };
    // One round lasts 5.3 s: 1.3 held, 2.8 charging, 1.2 held. The last case is ten rounds plus
    // 4.3 s, past the end of charging at 4.1, and the next charge begins at 6.6, so 2.3 s remain.
    for (const Case& c : std::initializer_list<Case>{
             {0, false, 1.3},
             {1.2, false, 0.1},
             {1.3, true, 2.8},
             {4.0, true, 0.1},
             {4.1, false, 2.5},  // 1.2 s and 1.3 s at the limit before the next top-up
             {6.5, false, 0.1},
             {6.6, true, 2.8},
             {1.3 + 5.3 * 10 + 3, false, 2.3},
         }) {
        EXPECT_EQ(TopUpLoop::chargingAt(c.elapsed), c.charging) << c.elapsed;
        // Within the microsecond the loop allows for rounding.
        EXPECT_NEAR(TopUpLoop::untilNextChange(c.elapsed), c.next, 1e-5) << c.elapsed;
    }
}

TEST(CaretTest, IsATrianglePointingUp) {
    const QPainterPath path = caretPath(QRectF(10, 20, 16, 7));
    // Four elements: the start, two lines and the line that closes the shape. The tip is at the
    // middle of the top edge, x = 10 + 16 / 2 = 18.
    ASSERT_EQ(path.elementCount(), 4);
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(18, 20));
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(26, 27));
    EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(10, 27));
    EXPECT_EQ(path.boundingRect(), QRectF(10, 20, 16, 7));
}

TEST(SpringTest, StartsAtZeroSettlesAtOneAndOvershootsOnlyALittle) {
    const double settle = springSettle(0.42, 0.9);
    EXPECT_GT(settle, 0.4);
    EXPECT_LT(settle, 0.7);
    EXPECT_EQ(springProgress(0, 0.42, 0.9), 0);
    // Exactly one, not nearly, so an animation that ends at the settling time lands on its target
    // without a last small jump.
    EXPECT_EQ(springProgress(settle, 0.42, 0.9), 1);
    double highest = 0;
    // Sampled every 5 ms up to the settling time; the highest value may pass the target by less
    // than one per cent.
    for (double t = 0; t < settle; t += 0.005) highest = std::max(highest, springProgress(t, 0.42, 0.9));
    EXPECT_LT(highest, 1.01);
    EXPECT_GT(springProgress(0.21, 0.42, 0.9), 0.8);
}

/// The illustrations on a manual clock, in a window that can be shown and hidden.
class TourArtTest : public ::testing::Test {
protected:
    // The order of these members matters. `now` is made from `clock`, so it comes after it, and
    // the window comes last so that it is destroyed first, together with the illustrations it
    // owns.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date{800000000.0});
    ArtClock now = artClock(clock);
    QWidget window;
};

TEST_F(TourArtTest, TheDriftChartRunsFromTheClockOnlyWhileItIsOnScreen) {
    auto* art = new SailingArt({.upper = 80, .lower = 75}, now, &window);
    SailingChart& chartView = art->chart();
    EXPECT_FALSE(chartView.animating());
    window.show();
    EXPECT_TRUE(chartView.animating());
    // The starting phase depends on the clock's date, so it is read and not assumed. Advancing 4.5
    // s adds half a loop, wrapped at one: 0.8 would become 0.3.
    const double start = chartView.phase();
    clock->advance(4.5);
    EXPECT_NEAR(chartView.phase(), std::fmod(start + 0.5, 1.0), 1e-9);
    window.hide();
    EXPECT_FALSE(chartView.animating());
    window.show();
    EXPECT_TRUE(chartView.animating());
    // Deleting a child also takes it out of its window, so the still illustration below has the
    // window to itself.
    delete art;

    // Still: the fixed phase, whatever the time, and no timer.
    auto* still = new SailingArt({.upper = 80, .lower = 75, .animate = false}, now, &window);
    // A child added to a window that is already visible stays hidden until it is shown itself.
    still->show();
    EXPECT_FALSE(still->chart().animating());
    EXPECT_DOUBLE_EQ(still->chart().phase(), 0.45);
    clock->advance(3);
    EXPECT_DOUBLE_EQ(still->chart().phase(), 0.45);
    EXPECT_EQ(still->accessibleName(),
              QStringLiteral("Drift: the charge drifts from 80 to 75 percent, then charges back up"));
}

TEST_F(TourArtTest, TheTopUpLoopFollowsTheClockAndStopsWhenHidden) {
    auto* art = new TopUpArt(75, true, now, &window);
    EXPECT_EQ(art->level(), 75);
    EXPECT_FALSE(art->charging());
    window.show();
    EXPECT_TRUE(art->looping());
    EXPECT_EQ(art->caption().text(), QStringLiteral("Held at your 75% limit"));
    clock->advance(1.3);
    // The clock moves only by hand, so `advance` is called after each step to bring the art up to
    // the new time. The steps reach 1.3, 4.1, 6.5 and 6.6 s, on both sides of the loop's changes.
    art->advance();
    EXPECT_TRUE(art->charging());
    EXPECT_EQ(art->level(), 100);
    EXPECT_EQ(art->glyph().state().percentage, 100);
    EXPECT_EQ(art->caption().text(), QStringLiteral("Charging to 100%"));
    clock->advance(2.8);
    art->advance();
    EXPECT_FALSE(art->charging());
    EXPECT_EQ(art->level(), 75);
    clock->advance(2.4);
    art->advance();
    EXPECT_FALSE(art->charging());
    clock->advance(0.1);
    art->advance();
    EXPECT_TRUE(art->charging());
    window.hide();
    EXPECT_FALSE(art->looping());
    // Back on screen, the loop starts over at the limit.
    window.show();
    EXPECT_FALSE(art->charging());
    EXPECT_EQ(art->level(), 75);
}

TEST_F(TourArtTest, AStillTopUpShowsChargingToFullAndNeverLoops) {
    auto* art = new TopUpArt(80, false, now, &window);
    window.show();
    // With `false` the art rests on the charging picture at 100 and not at the 80 limit, and
    // neither time nor `advance` moves it.
    EXPECT_FALSE(art->looping());
    EXPECT_TRUE(art->charging());
    EXPECT_EQ(art->level(), 100);
    clock->advance(30);
    art->advance();
    EXPECT_EQ(art->level(), 100);
    EXPECT_EQ(art->caption().text(), QStringLiteral("Charging to 100%"));
}

TEST_F(TourArtTest, TheLimitBatteryFillsUpWhenItComesOnScreenAndFollowsTheLevel) {
    auto* art = new LimitArt({64, 80, true}, 0, &window);
    // Nothing is filled while the window is hidden. With 0 as the second argument the full 64 is
    // there as soon as the window shows, so no waiting is needed.
    EXPECT_EQ(art->shown(), 0);
    window.show();
    EXPECT_EQ(art->shown(), 64);
    EXPECT_EQ(art->glyph().state(), (BatteryGlyph::State{64, 80, true, false}));
    EXPECT_EQ(art->caption().text(), QStringLiteral("64% now · charging stops at 80%"));
    // Without a limit, the caption changes its wording and the glyph's limit is empty too.
    art->setInput({65, std::nullopt, false});
    EXPECT_EQ(art->shown(), 65);
    EXPECT_EQ(art->caption().text(), QStringLiteral("65% now · no limit set"));
    EXPECT_FALSE(art->glyph().state().limit.has_value());
}

TEST_F(TourArtTest, TheStillChartIsDrawnWithItsDotInThePrimaryColour) {
    QImage image(380, 124, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The painter has its own scope so that it has finished with the image before the pixels
        // are read.
        QPainter painter(&image);
        SailingChart::paint(painter, QSizeF(380, 124), {}, SailingChartGeometry::stillPhase, Qt::black,
                            Qt::gray);
    }
    const auto dot = SailingChartGeometry{QSizeF(380, 124), 3, 0.72}.dot(0.45);
    EXPECT_EQ(image.pixel(dot.centre.toPoint()), QColor(Qt::black).rgb());
    // On the chart's green recharge, just past the boundary, the dot is green.
    image.fill(Qt::white);
    // This is phase 0.25, or 0.75 of the first cycle, just beyond the drift's 0.72. The dot is
    // therefore charging, near the bottom at about y = 90.
    const double phase = 0.72 / 3 + 0.01;
    {
        QPainter painter(&image);
        SailingChart::paint(painter, QSizeF(380, 124), {}, phase, Qt::black, Qt::gray);
    }
    const auto green = SailingChartGeometry{QSizeF(380, 124), 3, 0.72}.dot(phase);
    // Read two pixels below the centre, still within the dot.
    EXPECT_EQ(image.pixel(green.centre.toPoint() + QPoint(0, 2)), Palette::green().rgb());
}

}  // namespace
}  // namespace halvex::test
