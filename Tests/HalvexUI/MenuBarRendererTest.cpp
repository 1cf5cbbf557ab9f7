/*
 * Checks the menu bar image at three levels: the layout that gives each slot its place, the glyph
 * geometry that sizes the battery fill, and the pixels the renderer finally paints. Most tests ask
 * the layout or the glyph where something should be and then sample the image at that spot. Text
 * widths are measured from the fonts in use, while gaps, glyph sizes and the height of 22 points
 * are fixed numbers. Images are mostly drawn at ratio 2, where half a point is one pixel.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/MenuBar/BatteryMetrics.h"
#include "HalvexUI/MenuBar/MenuBarFonts.h"
#include "HalvexUI/MenuBar/MenuBarGlyph.h"
#include "HalvexUI/MenuBar/MenuBarLayout.h"
#include "HalvexUI/MenuBar/MenuBarRenderer.h"
#include "MenuBarImages.h"

namespace halvex {
namespace {

using Battery = MenuBarConfig::Battery;
using State = MenuBarReading::State;
using Kind = MenuBarLayout::Slot::Kind;
using M = MenuBarImages;

const QColor foreground = grey(0.0, 0.85);

/// The sample-based slot widths the layouts are made of.
struct Widths {
    // Widths are measured when the test runs, because they depend on the fonts of the machine.
    // Each slot is as wide as its widest sample.
    double percent = MenuBarLayout::slotWidth({"100%"}, MenuBarFonts::text());
    double watts = MenuBarLayout::slotWidth({"88.8 W", "88 W", "12.5 W"}, MenuBarFonts::text());
    double temperature = MenuBarLayout::slotWidth({"88\u00B0", "31\u00B0"}, MenuBarFonts::text());
    // The two stacked lines share one slot, so it takes the wider of the two, measured in the
    // smaller stacked font's own metrics.
    double stacked = std::max(MenuBarLayout::slotWidth({"88.8 W", "88 W", "12.5 W"}, MenuBarFonts::stacked()),
                              MenuBarLayout::slotWidth({"88\u00B0", "31\u00B0"}, MenuBarFonts::stacked()));
};

TEST(MenuBarRendererTest, ImageWidthFollowsTheLayoutOfEachConfig) {
    const Widths w;
    // Whole points from the fonts, and plausible for 13 pt text.
    EXPECT_EQ(w.percent, std::ceil(w.percent));
    EXPECT_GT(w.percent, 28);
    EXPECT_LT(w.percent, 48);
    const struct {
        const char* name;
        MenuBarConfig config;
        double width;
    } cases[] = {
        {"nothing shown falls back to the standard glyph", M::config(Battery::none, false), 27},
        {"icon only", M::config(Battery::large, false), 31},
        {"wide glyph alone", M::config(Battery::numberInside, false), 34},
        {"number inside takes no slot beside", M::config(Battery::numberInside, true), 34},
        {"percentage alone", M::config(Battery::none, true), w.percent},
        {"classic", M::config(Battery::standard, true), std::ceil(30.6 + w.percent)},
        {"power", M::config(Battery::standard, true, true), std::ceil(w.watts + 43.6 + w.percent)},
        {"thermal", M::config(Battery::standard, true, false, true),
         std::ceil(w.temperature + 43.6 + w.percent)},
        {"everything inline", M::config(Battery::standard, true, true, true),
         std::ceil(w.watts + 13 + w.temperature + 43.6 + w.percent)},
        {"numbers", M::config(Battery::none, true, true, true),
         w.watts + 13 + w.temperature + 13 + w.percent},
        {"dashboard", M::config(Battery::numberInside, true, true, true, true),
         std::ceil(w.stacked + 13 + 33.8)},
        {"stacked with one figure is inline", M::config(Battery::large, false, true, false, true),
         std::ceil(w.watts + 13 + 30.8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MenuBarReading reading = M::reading(50, State::discharging);
        for (const double ratio : {1.0, 2.0}) {
            const QImage image = MenuBarRenderer::image(c.config, reading, foreground, ratio);
            EXPECT_EQ(image.devicePixelRatio(), ratio);
            // The expected widths are whole points, so the conversion to int loses nothing at
            // either ratio.
            EXPECT_EQ(image.width(), int(c.width * ratio));
            EXPECT_EQ(image.height(), int(22 * ratio));
        }
    }
}

TEST(MenuBarRendererTest, SlotsSitWhereTheGapsAndSeparatorsPutThem) {
    const Widths w;
    const MenuBarReading reading = M::reading(50, State::discharging);
    const MenuBarLayout classic = MenuBarLayout::of(M::config(Battery::standard, true), reading);
    ASSERT_EQ(classic.groups.size(), 1u);
    EXPECT_TRUE(classic.separators.empty());
    EXPECT_DOUBLE_EQ(classic.slot(Kind::glyph)->x, 0);
    // 26.6 and the sums built on it have no exact binary form, so these positions are compared
    // with a small tolerance.
    EXPECT_NEAR(classic.slot(Kind::glyph)->width, 26.6, 1e-9);
    EXPECT_NEAR(classic.slot(Kind::percentage)->x, 30.6, 1e-9);

    const MenuBarLayout power = MenuBarLayout::of(M::config(Battery::standard, true, true), reading);
    ASSERT_EQ(power.groups.size(), 2u);
    // The right edge is checked, since that is where the space before the separator begins.
    EXPECT_NEAR(power.slot(Kind::watts)->x + power.slot(Kind::watts)->width, w.watts, 1e-9);
    ASSERT_EQ(power.separators.size(), 1u);
    // The 13 points between groups are 6 of space, a bar 1 wide and 6 more of space. The bar
    // starts at W+6 and the next group at W+13.
    EXPECT_NEAR(power.separators[0], w.watts + 6, 1e-9);
    EXPECT_NEAR(power.slot(Kind::glyph)->x, w.watts + 13, 1e-9);
    EXPECT_NEAR(power.slot(Kind::percentage)->x, w.watts + 43.6, 1e-9);

    // The separator bar is drawn: x W+6 to W+7, y 5 to 17, at 0.35 of the foreground.
    const QImage image =
        MenuBarRenderer::image(M::config(Battery::standard, true, true), reading, Qt::black, 2);
    // The foreground here is opaque black, so the alpha read back is the bar's own. The first
    // sample is in the middle of the bar, the second half a point above its top and the third half
    // a point past its right edge.
    EXPECT_NEAR(M::at(image, {w.watts + 6.5, 11}).alphaF(), 0.35, 0.01);
    EXPECT_EQ(M::at(image, {w.watts + 6.5, 4.5}).alpha(), 0);
    EXPECT_EQ(M::at(image, {w.watts + 7.5, 11}).alpha(), 0);

    const MenuBarLayout all = MenuBarLayout::of(M::config(Battery::standard, true, true, true), reading);
    EXPECT_EQ(all.groups.size(), 3u);
    EXPECT_EQ(all.separators.size(), 2u);
    EXPECT_NEAR(all.slot(Kind::temperature)->x, w.watts + 13, 1e-9);
    // Groups run from left to right as watts, temperature and battery, each pair 13 apart, so the
    // glyph starts after two slots and two such spaces.
    EXPECT_NEAR(all.slot(Kind::glyph)->x, w.watts + 13 + w.temperature + 13, 1e-9);

    const MenuBarLayout percentOnly = MenuBarLayout::of(M::config(Battery::none, true), reading);
    EXPECT_FALSE(percentOnly.glyph.has_value());
    EXPECT_EQ(percentOnly.groups.size(), 1u);
    EXPECT_TRUE(percentOnly.separators.empty());
}

TEST(MenuBarRendererTest, SlotsNeverShrinkBelowTheirSamples) {
    const MenuBarConfig power = M::config(Battery::standard, true, true, true);
    // One-digit figures, full ones and missing ones must all give the same width. Otherwise the
    // item would change size in the menu bar whenever a reading changed.
    const double small =
        MenuBarLayout::of(power, M::reading(5, State::discharging, false, 1.5, 9)).contentWidth;
    const double usual =
        MenuBarLayout::of(power, M::reading(100, State::charging, true, 88.8, 88)).contentWidth;
    // The two empty braces leave out watts and temperature, and their slots are kept even so.
    const double absent =
        MenuBarLayout::of(power, M::reading(50, State::holding, false, {}, {})).contentWidth;
    EXPECT_DOUBLE_EQ(small, usual);
    EXPECT_DOUBLE_EQ(absent, usual);
    // A figure wider than the samples widens its slot.
    EXPECT_GT(MenuBarLayout::of(power, M::reading(50, State::holding, false, 888, 888)).contentWidth, usual);
}

TEST(MenuBarRendererTest, LevelFillSpansItsShareOfTheInnerRectangle) {
    // The lookup returns an optional, and dereferencing it is valid only for a style that has a
    // glyph.
    const BatteryMetrics standard = *BatteryMetrics::of(Battery::standard);
    const QRectF body = MenuBarGlyph::body(0, standard);
    EXPECT_NEAR(body.width(), 22.9, 1e-9);
    const struct {
        int percent;
        double width;
    } cases[] = {{50, 9.45}, {1, 2.0}, {0, 0.0}, {100, 18.9}, {150, 18.9}, {-5, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        const QRectF fill = MenuBarGlyph::fill(body, standard, c.percent);
        EXPECT_NEAR(fill.width(), c.width, 1e-9);
        EXPECT_NEAR(fill.left(), body.left() + 2, 1e-9);
        // Charging keeps the fill green at each level. Another state could turn red at 1% and the
        // colour check would no longer fit.
        const QImage image = MenuBarRenderer::image(M::config(Battery::standard, false),
                                                    M::reading(c.percent, State::charging), foreground, 2);
        const double mid = 11;
        // Samples 0.75 inside the right end of the fill, which for the narrowest one is still 1.25
        // from its left. With no fill it looks just inside the left edge, where green must be
        // absent.
        const double inside = c.width > 0 ? fill.left() + c.width - 0.75 : fill.left() + 0.5;
        EXPECT_EQ(M::near(M::at(image, {inside, mid}), MenuBarRenderer::green()), c.width > 0);
        EXPECT_EQ(M::at(image, {fill.left() + c.width + 0.75, mid}).alpha(), c.width >= 18.9 ? 0 : 0)
            << "the empty part of the body is clear";
    }
}

// One row of the colour table. The expected colour is checked twice, against the function that
// chooses it and against the painted pixels.
struct FillCase {
    const char* name;
    State state;
    int percent;
    bool monochrome;
    QColor expected;
};

TEST(MenuBarRendererTest, FillColourFollowsStateLevelAndFillMode) {
    // Low means 20% or less: 21 is still blue while holding, 20 is red. Low overrides holding and
    // discharging, but not charging or a heat pause, and a failure is red at 60%. Monochrome
    // replaces green, blue and orange with the foreground and keeps red, so a low battery or a
    // failure still stands out.
    const FillCase cases[] = {
        {"charging", State::charging, 60, false, MenuBarRenderer::green()},
        {"charging while low stays green", State::charging, 10, false, MenuBarRenderer::green()},
        {"holding", State::holding, 60, false, MenuBarRenderer::blue()},
        {"holding at 21", State::holding, 21, false, MenuBarRenderer::blue()},
        {"holding at 20 is low", State::holding, 20, false, MenuBarRenderer::red()},
        {"on battery", State::discharging, 60, false, foreground},
        {"on battery and low", State::discharging, 15, false, MenuBarRenderer::red()},
        {"heat pause", State::heatPaused, 60, false, MenuBarRenderer::orange()},
        {"heat pause when low is still orange", State::heatPaused, 10, false, MenuBarRenderer::orange()},
        {"failed", State::failed, 60, false, MenuBarRenderer::red()},
        {"mono charging", State::charging, 60, true, foreground},
        {"mono holding", State::holding, 60, true, foreground},
        {"mono heat pause", State::heatPaused, 60, true, foreground},
        {"mono failed keeps its red", State::failed, 60, true, MenuBarRenderer::red()},
        {"mono low keeps its red", State::discharging, 15, true, MenuBarRenderer::red()},
        {"mono charging while low", State::charging, 10, true, foreground},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MenuBarReading reading = M::reading(c.percent, c.state);
        const auto fill = c.monochrome ? MenuBarConfig::Fill::monochrome : MenuBarConfig::Fill::color;
        EXPECT_EQ(MenuBarRenderer::fillColor(reading, fill, foreground), c.expected);
        for (const Battery style : {Battery::standard, Battery::large, Battery::numberInside}) {
            const auto metrics = *BatteryMetrics::of(style);
            const QRectF fillRect = MenuBarGlyph::fill(MenuBarGlyph::body(0, metrics), metrics, c.percent);
            // The percentage is off and the reading is not plugged in, so neither digits nor a
            // bolt can cut into the spot that is sampled.
            const QImage image = MenuBarRenderer::image(
                M::config(style, false, false, false, false, c.monochrome), reading, foreground, 2);
            // The lowest level here is 10%, about 2 points of fill on the standard glyph, so a
            // sample 1.25 in is still on it. The 11 is half the image height.
            const QColor picked = M::at(image, {fillRect.left() + 1.25, 11});
            EXPECT_TRUE(M::near(picked, c.expected))
                << "picked " << picked.name(QColor::HexArgb).toStdString();
        }
    }
}

TEST(MenuBarRendererTest, TextLabelsAppearExactlyWhereConfigured) {
    const MenuBarReading reading = M::reading(87, State::charging, true, 12.5, 31);
    const struct {
        const char* name;
        MenuBarConfig config;
    } cases[] = {
        {"classic", M::config(Battery::standard, true)},
        {"icon only", M::config(Battery::large, false)},
        {"power", M::config(Battery::standard, true, true)},
        {"thermal", M::config(Battery::standard, false, false, true)},
        {"numbers", M::config(Battery::none, true, true, true)},
        {"dashboard", M::config(Battery::numberInside, true, true, true, true)},
        {"inline with one figure", M::config(Battery::standard, true, false, true, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MenuBarLayout layout = MenuBarLayout::of(c.config, reading);
        const QImage image = MenuBarRenderer::image(c.config, reading, foreground, 2);
        for (const Kind kind : {Kind::watts, Kind::temperature, Kind::percentage, Kind::stacked}) {
            const auto slot = layout.slot(kind);
            // A slot the config doesn't ask for has nothing to measure here. Whether it should be
            // missing is checked after the loop.
            if (!slot) continue;
            // Inline text is centred on y 11; stacked lines on 6 and 16 from the top.
            const double centres[] = {kind == Kind::stacked ? 6.0 : 11.0,
                                      kind == Kind::stacked ? 16.0 : 11.0};
            // For inline text both entries are 11, so the same band is simply counted twice. Only
            // stacked text has two different lines.
            for (const double centre : centres) {
                // The band is 4 points high, or 8 pixels at this ratio, and follows the slot's
                // full width.
                EXPECT_GT(M::inkIn(image, QRectF(slot->x, centre - 2, slot->width, 4)), 10) << int(kind);
            }
            // Stacked text is left out because its upper line is centred on 6 and sits much nearer
            // the top.
            if (kind != Kind::stacked) {
                EXPECT_EQ(M::inkIn(image, QRectF(slot->x, 0, slot->width, 2)), 0)
                    << "inline text stays centred";
            }
        }
        // With the number inside the glyph, the percentage needs no slot of its own even when it
        // is shown.
        const bool wantsPercentSlot = c.config.showPercent && c.config.battery != Battery::numberInside;
        EXPECT_EQ(layout.slot(Kind::percentage).has_value(), wantsPercentSlot);
        // Watts lose their own slot only when temperature is shown too and the layout is stacked.
        // With a single figure, a stacked config falls back to inline.
        EXPECT_EQ(layout.slot(Kind::watts).has_value(),
                  c.config.showWatts &&
                      !(c.config.showTemperature && c.config.layout == MenuBarConfig::Layout::stacked));
        if (!layout.slot(Kind::percentage) && !layout.slot(Kind::watts) && !layout.slot(Kind::temperature) &&
            !layout.slot(Kind::stacked)) {
            // Only the glyph: nothing right of its cap.
            EXPECT_EQ(M::inkIn(image, QRectF(layout.slot(Kind::glyph)->width + 0.5, 0, 40, 22)), 0);
        }
    }
}

TEST(MenuBarRendererTest, NumberInsideIsCutOutOfTheFillAndPaintedOverTheEmptyPart) {
    const auto metrics = *BatteryMetrics::of(Battery::numberInside);
    const QRectF body = MenuBarGlyph::body(0, metrics);
    // The part of the body that the fill can cover, without the outline and the gap inside it.
    const QRectF inner = body.adjusted(metrics.inset, metrics.inset, -metrics.inset, -metrics.inset);
    // Between the rounded ends of the fill, where only the label can clear it.
    const double radius = metrics.corner - metrics.inset;
    // Counts fully transparent samples, one for each half point. On a full battery these can come
    // only from something cut out of the fill.
    const auto holes = [&](const QImage& image) {
        int clear = 0;
        for (double x = inner.left() + radius + 0.25; x < inner.right() - radius; x += 0.5) {
            for (double y = inner.top() + 0.25; y < inner.bottom(); y += 0.5) {
                if (M::at(image, {x, y}).alpha() == 0) ++clear;
            }
        }
        return clear;
    };
    const MenuBarConfig inside = M::config(Battery::numberInside, true);
    const QImage full = MenuBarRenderer::image(inside, M::reading(100, State::holding), foreground, 2);
    EXPECT_GT(holes(full), 20) << "the digits erase the full fill";
    // Close to the left end, away from the digits, the fill keeps its colour, so the cut is
    // limited to the label.
    EXPECT_TRUE(M::near(M::at(full, {inner.left() + 0.75, inner.center().y()}), MenuBarRenderer::blue()));
    // The outline is never erased.
    EXPECT_GT(M::at(full, {body.left(), 11}).alpha(), 60);

    // At 0% there is no fill to cut into, so any ink inside has to be the digits themselves.
    const QImage empty = MenuBarRenderer::image(inside, M::reading(0, State::discharging), Qt::black, 2);
    EXPECT_GT(M::inkIn(empty, inner), 20) << "over the empty body the digits are painted";

    // The same full battery without its number shows that the count is 0 when nothing is cut, so
    // the holes above come from the digits.
    const QImage noNumber = MenuBarRenderer::image(M::config(Battery::numberInside, false),
                                                   M::reading(100, State::holding), foreground, 2);
    EXPECT_EQ(holes(noNumber), 0) << "without the percentage nothing is cut out";
}

TEST(MenuBarRendererTest, BoltShowsOnlyWhenPluggedInWithAClearedHalo) {
    const auto metrics = *BatteryMetrics::of(Battery::standard);
    const QRectF body = MenuBarGlyph::body(0, metrics);
    const MenuBarConfig icon = M::config(Battery::standard, false);
    const QRectF inner = body.adjusted(metrics.inset, metrics.inset, -metrics.inset, -metrics.inset);
    const double radius = metrics.corner - metrics.inset;
    // Samples between the rounded ends, as the corners are clear for reasons that have nothing to
    // do with the bolt.
    const auto cleared = [&](const QImage& image) {
        int clear = 0;
        for (double x = inner.left() + radius + 0.25; x < inner.right() - radius; x += 0.5) {
            for (double y = inner.top() + 0.25; y < inner.bottom(); y += 0.5)
                clear += M::at(image, {x, y}).alpha() == 0;
        }
        return clear;
    };
    // The white foreground can't be confused with the blue fill, so the pixel at the centre tells
    // which of the two was painted last.
    const QImage plugged = MenuBarRenderer::image(icon, M::reading(100, State::holding, true), Qt::white, 2);
    EXPECT_TRUE(M::near(M::at(plugged, body.center()), Qt::white)) << "the bolt in the foreground";
    EXPECT_GT(cleared(plugged), 20) << "a cleared halo around the bolt";
    // This is 1 point into the fill, which starts 2 points inside the body, and well away from the
    // halo in the middle.
    EXPECT_TRUE(M::near(M::at(plugged, {body.left() + 3, 11}), MenuBarRenderer::blue()));

    // The state says charging but the flag is false, which shows that the bolt depends on the flag
    // and not on the state.
    const QImage unplugged =
        MenuBarRenderer::image(icon, M::reading(100, State::charging, false), Qt::white, 2);
    EXPECT_TRUE(M::near(M::at(unplugged, body.center()), MenuBarRenderer::green()))
        << "charging without the adapter flag draws no bolt";
    EXPECT_EQ(cleared(unplugged), 0);

    // The wide glyph with its number carries the small bolt beside the digits instead.
    const auto wide = *BatteryMetrics::of(Battery::numberInside);
    const QRectF wideBody = MenuBarGlyph::body(0, wide);
    // The digits make holes of their own here, so no fixed count would prove a bolt. The two
    // results are compared, with only the flag differing between them.
    const auto insideHoles = [&](bool pluggedIn) {
        const QImage image = MenuBarRenderer::image(M::config(Battery::numberInside, true),
                                                    M::reading(100, State::holding, pluggedIn), Qt::white, 2);
        int count = 0;
        for (double x = wideBody.left() + 2; x < wideBody.right() - 2; x += 0.5) {
            for (double y = 6; y < 16; y += 0.5) count += M::at(image, {x, y}).alpha() == 0;
        }
        return count;
    };
    EXPECT_GT(insideHoles(true), insideHoles(false));
}

TEST(MenuBarRendererTest, TwoXImagesMatchOneXOnesAtTheSamePoints) {
    const MenuBarConfig config = M::config(Battery::standard, true, true);
    const MenuBarReading reading = M::reading(64, State::holding, true);
    const QImage one = MenuBarRenderer::image(config, reading, Qt::black, 1);
    const QImage two = MenuBarRenderer::image(config, reading, Qt::black, 2);
    // Smooth scaling averages the larger image down to the size of the smaller one, so the two can
    // be compared pixel by pixel.
    const QImage down = two.scaled(one.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    long difference = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x)
            difference += std::abs(qAlpha(one.pixel(x, y)) - qAlpha(down.pixel(x, y)));
    }
    // The limit is a mean over all pixels, 24 out of 255. Text and edges are smoothed differently
    // at each ratio, so single pixels may differ more, but a shifted or missing part should push
    // the mean up.
    EXPECT_LT(difference / double(one.width() * one.height()), 24.0);
}

}  // namespace
}  // namespace halvex
