/*
 * Checks the battery glyph in two ways: by the measures BatteryGlyphGeometry::make derives from
 * level, limit and body size, and by the pixels BatteryGlyph::paint leaves on an image. The
 * painting tests draw off screen and read single pixels back, at fixed points or at one worked out
 * from the same geometry. paint takes the level to draw separately from the state's own
 * percentage, and one test sets the two apart to show which decides the colour. The last test uses
 * the widget itself.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "HalvexUI/Drawing/Canvas.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Views/BatteryGlyph.h"
#include "HalvexUI/Views/BatteryGlyphGeometry.h"

namespace halvex {
namespace {

// A body 100 × 40: outline 2.2, halo 2.8, so the interior is 90 wide from x = 5.
constexpr double bodyWidth = 100, bodyHeight = 40;

// With 90 of interior, each percent is 0.9 wide: a level of 57 fills 51.3 and a limit of 99 ends
// the range at 89.1. Levels outside 0 to 100 are clamped, and so is a limit below 0. No limit and
// a limit of 100 both give the whole interior and no mark, while a limit of 0 keeps its mark, on
// the interior's left edge.
TEST(BatteryGlyph, FillAndLimitMarkForATableOfLevels) {
    const struct {
        double percentage;
        std::optional<int> limit;
        double fill;
        double range;
        std::optional<double> markCentre;
    } cases[] = {
        {50, 80, 45, 72, 5 + 72},
        {0, 80, 0, 72, 5 + 72},
        {-12, 80, 0, 72, 5 + 72},
        {100, std::nullopt, 90, 90, std::nullopt},
        {130, 100, 90, 90, std::nullopt},
        {57, 99, 51.3, 89.1, 5 + 89.1},
        {57, 0, 51.3, 0, 5},
        {57, -20, 51.3, 0, 5},
    };
    for (const auto& c : cases) {
        const auto g = BatteryGlyphGeometry::make(c.percentage, c.limit, bodyWidth, bodyHeight);
        SCOPED_TRACE(testing::Message() << c.percentage << "% limit " << c.limit.value_or(-1));
        EXPECT_DOUBLE_EQ(g.interior.left(), 5);
        EXPECT_DOUBLE_EQ(g.interior.width(), 90);
        EXPECT_NEAR(g.fillWidth, c.fill, 1e-9);
        EXPECT_NEAR(g.rangeWidth, c.range, 1e-9);
        // Has to be an ASSERT: if only the geometry had a mark, the block below would dereference
        // an empty markCentre.
        ASSERT_EQ(g.mark.has_value(), c.markCentre.has_value());
        if (g.mark) {
            EXPECT_NEAR(g.mark->center().x(), *c.markCentre, 1e-9);
            EXPECT_DOUBLE_EQ(g.mark->width(), g.tick);
        }
    }
}

// At height 10 the outline's share would be 0.055 × 10 = 0.55, so the minimum of 1.5 holds; at
// height 80 the share is 4.4 and wins. The total width is body, outline and nub: 24 + 1.5 + 2.5 =
// 28.
TEST(BatteryGlyph, SmallGlyphsKeepTheirMinimumMeasures) {
    const auto g = BatteryGlyphGeometry::make(50, 80, 24, 10);
    EXPECT_DOUBLE_EQ(g.outline, 1.5);
    EXPECT_DOUBLE_EQ(g.halo, 2);
    EXPECT_DOUBLE_EQ(g.tick, 1.5);
    EXPECT_DOUBLE_EQ(g.nubWidth, 2.5);
    EXPECT_DOUBLE_EQ(g.interiorRadius, 1.5);
    EXPECT_DOUBLE_EQ(g.size.width(), 24 + 1.5 + 2.5);

    const auto large = BatteryGlyphGeometry::make(50, 80, 200, 80);
    EXPECT_DOUBLE_EQ(large.outline, 0.055 * 80);
    EXPECT_DOUBLE_EQ(large.nub.left(), 200 + large.outline);
    EXPECT_DOUBLE_EQ(large.nub.height(), 0.34 * 80);
    EXPECT_DOUBLE_EQ(large.nub.center().y(), 40);
}

/// The glyph drawn on transparent at one pixel per point.
QImage draw(const BatteryGlyph::State& state) {
    QImage canvas = makeCanvas(QSizeF(120, 40));
    QPainter painter(&canvas);
    BatteryGlyph::paint(painter, QPointF(0, 0), state, state.percentage, bodyWidth, bodyHeight, Qt::black);
    return canvas;
}

TEST(BatteryGlyph, TheKnockOutClearsARingAroundTheBolt) {
    const QImage plain = draw({100, std::nullopt, false, false});
    const QImage charging = draw({100, std::nullopt, true, false});
    // The bolt's middle is drawn in primary; just beside the bolt's left edge
    // the fill is erased to transparent; far from it the fill is untouched.
    EXPECT_EQ(charging.pixelColor(50, 20).alpha(), 255);
    EXPECT_EQ(charging.pixelColor(50, 20).rgb() & 0xffffff, 0u);
    // The same pixel without the bolt is filled, so the low alpha expected next comes from the
    // knock-out and not from a gap in the fill.
    EXPECT_GT(plain.pixelColor(43, 21).alpha(), 200);
    EXPECT_LT(charging.pixelColor(43, 21).alpha(), 40);
    EXPECT_EQ(charging.pixelColor(15, 20), plain.pixelColor(15, 20));
}

// The charging flag is set as well, so the orange fill has to win over the one for charging.
TEST(BatteryGlyph, WarmShowsTheThermometerWithTheWarmFill) {
    const QImage warm = draw({60, 80, true, true});
    const QImage plain = draw({60, 80, false, false});
    const QColor fill = warm.pixelColor(15, 20);
    EXPECT_NEAR(fill.redF(), Palette::orange().redF(), 0.02);
    EXPECT_NEAR(fill.greenF(), Palette::orange().greenF(), 0.02);
    // Without a status symbol nothing is erased.
    EXPECT_GT(plain.pixelColor(45, 20).alpha(), 200);
}

TEST(BatteryGlyph, TheLevelIsFilledAtEverySize) {
    for (const auto& [width, height] :
         {std::pair{24.0, 10.0}, std::pair{96.0, 44.0}, std::pair{190.0, 84.0}, std::pair{300.0, 130.0}}) {
        QImage canvas = makeCanvas(QSizeF(width + 20, height));
        {
            QPainter painter(&canvas);
            BatteryGlyph::paint(painter, QPointF(0, 0), {64, 80, false, false}, 64, width, height, Qt::black);
        }
        const auto g = BatteryGlyphGeometry::make(64, 80, width, height);
        // Halfway along the fill is 32 % of the interior, well clear of the limit mark at 80 %.
        const QColor fill =
            canvas.pixelColor(QPointF(g.interior.left() + g.fillWidth / 2, height / 2).toPoint());
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        EXPECT_EQ(fill.rgb(), Palette::charge().rgb());
        EXPECT_EQ(fill.alpha(), 255);
    }
}

TEST(BatteryGlyph, TheFillColourFollowsTheLevelAsDrawnNotTheTarget) {
    // Easing from 10 % up to 90 %: a third of the way the fill is still low-red.
    BatteryGlyph::State state;
    // The target stays at 90 in each round; only the drawn level changes, so a colour taken from
    // the state would fail the first two rounds.
    state.percentage = 90;
    for (const auto& [drawn, colour] : {std::pair{10.0, Palette::low()}, std::pair{25.0, Palette::warm()},
                                        std::pair{90.0, Palette::charge()}}) {
        QImage image = makeCanvas(QSizeF(bodyWidth + 10, bodyHeight));
        QPainter painter(&image);
        BatteryGlyph::paint(painter, QPointF(0, 0), state, drawn, bodyWidth, bodyHeight, Qt::black);
        painter.end();
        // The interior starts at x = 5 and a level of 10 fills 9 of it, up to 14, so x = 7 lies
        // inside even the shortest fill.
        const QColor fill = image.pixelColor(7, static_cast<int>(bodyHeight / 2));
        EXPECT_NEAR(fill.redF(), colour.redF(), 0.02) << drawn;
        EXPECT_NEAR(fill.greenF(), colour.greenF(), 0.02) << drawn;
    }
}

TEST(BatteryGlyph, AccessibleText) {
    BatteryGlyph glyph(60, 28);
    glyph.setState({57, 80, false, false});
    EXPECT_EQ(glyph.accessibleName().toStdString(), "Battery 57 percent");
}

}  // namespace
}  // namespace halvex
