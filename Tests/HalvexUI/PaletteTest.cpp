/*
 * Checks the drawing kit's colours, shapes and small widgets against exact values: which colour a
 * level or health gets, the outlines of shield and bolt, the measures of marks, tiles and chips,
 * the looks of buttons, and the timing of the shimmer. Many tests call static functions or build
 * one widget and ask for its measures, while the switch test renders into an image and compares
 * pixels. The tests of colour choice compare addresses, so those palette functions must return
 * references to shared colours and not copies.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <limits>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/BoltPath.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/ReadableTint.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/BrandMark.h"
#include "HalvexUI/Views/Chip.h"
#include "HalvexUI/Views/DurationText.h"
#include "HalvexUI/Views/IconTile.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/ShieldShape.h"
#include "HalvexUI/Views/Shimmer.h"
#include "HalvexUI/Views/SkeletonRow.h"
#include "HalvexUI/Views/Surface.h"
#include "HalvexUI/Views/ToggleSwitch.h"
#include "ShownToolTip.h"

namespace halvex {
namespace {

TEST(PaletteColours, RoleNamesAreTheBaseColours) {
    // Comparing addresses proves that a role is the base colour itself. A second colour of equal
    // value would fail.
    EXPECT_EQ(&Palette::charge(), &Palette::green());
    EXPECT_EQ(&Palette::limit(), &Palette::blue());
    EXPECT_EQ(&Palette::warm(), &Palette::orange());
    EXPECT_EQ(&Palette::low(), &Palette::red());
}

TEST(PaletteColours, HealthThresholds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each bound belongs to the better colour: 85 is green and 84.9 yellow, 78 is yellow and 77.9
    // orange, 70 is orange and 69.9 red. NaN fails every comparison, so it has to end in red, as a
    // negative value does.
    const struct {
        double health;
        const QColor* expected;
    } cases[] = {{100, &Palette::green()}, {85, &Palette::green()},    {84.9, &Palette::yellow()},
                 {78, &Palette::yellow()}, {77.9, &Palette::orange()}, {70, &Palette::orange()},
                 {69.9, &Palette::red()},  {nan, &Palette::red()},     {-5, &Palette::red()}};
    for (const auto& c : cases) EXPECT_EQ(&Palette::health(c.health), c.expected) << c.health;
}

TEST(PaletteColours, LevelColourWarmBeatsChargingBeatsLevel) {
    // By level alone, up to 15 is low, 16 to 30 is warm in colour, and 31 upward is charge.
    // Charging overrides that, so 5 percent turns green, and the warm flag overrides both, so 90
    // percent while charging turns orange.
    const struct {
        int level;
        bool charging, warm;
        const QColor* expected;
    } cases[] = {{15, false, false, &Palette::low()},  {16, false, false, &Palette::warm()},
                 {30, false, false, &Palette::warm()}, {31, false, false, &Palette::charge()},
                 {5, true, false, &Palette::charge()}, {90, true, true, &Palette::warm()},
                 {-3, false, false, &Palette::low()},  {90, false, true, &Palette::warm()}};
    for (const auto& c : cases) {
        EXPECT_EQ(&Palette::level(c.level, c.charging, c.warm), c.expected)
            << c.level << " charging " << c.charging << " warm " << c.warm;
    }
}

TEST(PaletteDuration, MinutesHoursAndBoth) {
    // A part that is zero is left out, so 60 gives "1h" and 120 gives "2h", but 0 still gives
    // "0m". 1439 is 23 × 60 + 59. A negative count keeps its sign and stays in minutes.
    const struct {
        int minutes;
        const char* text;
    } cases[] = {{0, "0m"},   {59, "59m"},       {60, "1h"},  {61, "1h 1m"}, {90, "1h 30m"},
                 {120, "2h"}, {1439, "23h 59m"}, {-5, "-5m"}, {45, "45m"}};
    for (const auto& c : cases) EXPECT_EQ(formatMinutes(c.minutes).toStdString(), c.text) << c.minutes;
}

TEST(PaletteShapes, ShieldStartsAtTopMiddleAndBottomsOutAtTheMiddle) {
    // The shield's own design size, so the path is not scaled and its points can be compared with
    // the design numbers directly.
    const QRectF design(0, 0, 428, 522);
    const QPainterPath path = shieldPath(design);
    EXPECT_EQ(path.elementAt(0), QPointF(214, 0));
    // The path ends where it began, so the outline is closed.
    EXPECT_EQ(QPointF(path.currentPosition()), QPointF(214, 0));
    // Every design point on the path lies on the outline exactly.
    for (const QPointF point : {QPointF(398, 40), QPointF(428, 70), QPointF(428, 236), QPointF(214, 522),
                                QPointF(0, 236), QPointF(0, 70), QPointF(30, 40)}) {
        // Only the presence of the point matters, not its place in the path, so the outline may be
        // split into other segments without failing here.
        bool found = false;
        for (int i = 0; i < path.elementCount(); ++i) found = found || QPointF(path.elementAt(i)) == point;
        EXPECT_TRUE(found) << point.x() << "," << point.y();
    }
    EXPECT_EQ(path.boundingRect(), design);

    // Another aspect ratio: width and height are scaled separately. The top middle is at 10 + 100
    // / 2 = 60 and 20, the bottom at 20 + 50 = 70.
    const QRectF other(10, 20, 100, 50);
    const QPainterPath stretched = shieldPath(other);
    EXPECT_EQ(QPointF(stretched.elementAt(0)), QPointF(60, 20));
    EXPECT_NEAR(stretched.boundingRect().bottom(), 70, 1e-9);
    // Half a unit above the lower tip must still be inside, so the tip is in the middle and the
    // shape is filled down to it.
    EXPECT_TRUE(stretched.contains(QPointF(60, 69.5)));
}

TEST(PaletteShapes, BoltTouchesTheRightEdgeAndBottomWhereDesigned) {
    const QPainterPath bolt = boltPath(QRectF(0, 0, 1, 1));
    // Guards the elements read by index below, since elementAt does not return an error for an
    // index past the end.
    ASSERT_GE(bolt.elementCount(), 6);
    EXPECT_NEAR(bolt.elementAt(4).x, 1.0, 1e-9);
    EXPECT_NEAR(bolt.elementAt(4).y, 0.435, 1e-9);
    EXPECT_NEAR(bolt.elementAt(3).x, 0.219, 1e-9);
    EXPECT_NEAR(bolt.elementAt(3).y, 1.0, 1e-9);
}

TEST(PaletteKit, BrandMarkMeasures) {
    // The height includes the outline: 562 − 34 leaves 528 for the shield. Its width follows the
    // design ratio, 528 × 428 / 522, about 432.9, and the outline is added again for about 466.9.
    const auto m = BrandMark::metrics(562);
    EXPECT_DOUBLE_EQ(m.outline, 34);
    EXPECT_DOUBLE_EQ(m.inner, 528);
    EXPECT_DOUBLE_EQ(m.size.width(), 528.0 * 428 / 522 + 34);
    EXPECT_DOUBLE_EQ(m.size.height(), 562);
}

TEST(PaletteKit, IconTileOfTwentyEight) {
    // The symbol takes half the side, 14 of 28, and the corner radius is 0.27 of it, 7.56.
    IconTile tile(QStringLiteral("bolt.fill"), Palette::green(), 28);
    EXPECT_DOUBLE_EQ(tile.symbolPoints(), 14);
    EXPECT_NEAR(tile.cornerRadius(), 7.56, 1e-9);
    EXPECT_EQ(tile.size(), QSize(28, 28));
}

TEST(PaletteKit, ChipWithoutSymbolKeepsItsPadding) {
    Chip plain(QStringLiteral("Holding"), std::nullopt, Palette::blue());
    Chip withSymbol(QStringLiteral("Holding"), QStringLiteral("bolt.fill"), Palette::blue());
    EXPECT_GT(withSymbol.contentSize().width(), plain.contentSize().width() + 3);
    Chip empty(QString(), std::nullopt, Palette::blue());
    // With neither text nor symbol, what remains is the padding alone, 14 in all.
    EXPECT_DOUBLE_EQ(empty.contentSize().width(), 14);
}

TEST(PaletteKit, ButtonLooksByState) {
    const auto prominent = PillButton::look(Palette::blue(), true, false, Appearance::light);
    const auto prominentPressed = PillButton::look(Palette::blue(), true, true, Appearance::light);
    // Prominent: white on the tint as deep as white needs, deeper still while pressed; a
    // press fades nothing, so the text reads as well as at rest.
    EXPECT_EQ(prominent.fill, fillUnderWhite(Palette::blue()));
    EXPECT_EQ(prominent.text, QColor(Qt::white));
    // Lower luminance means a deeper fill, so white text on it gains contrast while the button is
    // pressed.
    EXPECT_LT(relativeLuminance(prominentPressed.fill), relativeLuminance(prominent.fill));
    EXPECT_EQ(prominentPressed.text, QColor(Qt::white));
    EXPECT_DOUBLE_EQ(prominentPressed.opacity, 1.0);
    EXPECT_DOUBLE_EQ(prominent.opacity, 1.0);

    const auto plain = PillButton::look(Palette::blue(), false, false, Appearance::light);
    const auto plainPressed = PillButton::look(Palette::blue(), false, true, Appearance::light);
    EXPECT_NEAR(plain.fill.alphaF(), 0.13, 0.005);
    EXPECT_NEAR(plainPressed.fill.alphaF(), 0.22, 0.005);
    EXPECT_DOUBLE_EQ(plainPressed.opacity, 1.0);
    // The text is worked out for the fill it stands on, so a press that raises the fill from 0.13
    // to 0.22 needs a tint of its own.
    EXPECT_EQ(plainPressed.text, readableTint(Palette::blue(), 0.22, Appearance::light))
        << "the tint, made readable on the deeper fill";
    EXPECT_EQ(plain.text, readableTint(Palette::blue(), 0.13, Appearance::light))
        << "the tint, made readable";

    // The first flag raises the fill from 0.08 to 0.14 while the second is set. With both off,
    // nothing is drawn behind the symbol.
    EXPECT_DOUBLE_EQ(IconButton::fillOpacity(true, true), 0.14);
    EXPECT_DOUBLE_EQ(IconButton::fillOpacity(false, true), 0.08);
    EXPECT_DOUBLE_EQ(IconButton::fillOpacity(false, false), 0.0);
}

TEST(PaletteKit, IconButtonTooltipShowsItsTextAsWritten) {
    // An ampersand and tags are what a tooltip or a button label could take for markup or a
    // shortcut. Both the tooltip and the accessible name must give them back unchanged.
    for (const char* text : {"A&B", "<b>Quit</b>", "Settings"}) {
        const IconButton button(QStringLiteral("gearshape"), QString::fromUtf8(text));
        EXPECT_EQ(shownToolTip(button).toStdString(), text);
        EXPECT_EQ(button.accessibleName().toStdString(), text);
    }
}

TEST(PaletteKit, AnOffSwitchStandsOutFromALightCard) {
    QWidget card;
    card.setPalette(paletteFor(Appearance::light));
    card.resize(60, 30);
    auto* toggle = new ToggleSwitch(ToggleSwitch::Size::small, {}, &card);
    toggle->move(10, 5);
    toggle->resize(toggle->sizeHint());
    QImage shown(card.size(), QImage::Format_RGB32);
    // The window colour goes in first, because a card may let what is behind it show through.
    shown.fill(paletteFor(Appearance::light).color(QPalette::Window));
    {
        // The painter lives in a block of its own: it must have ended before render() paints into
        // the same image, as a paint device takes one painter at a time.
        QPainter painter(&shown);
        Surface::paintCard(painter, QRectF(0, 0, 60, 30), 8, primaryColor(Appearance::light));
    }
    // Taken before the switch is drawn. The point is inside the card's rounded corner: it is about
    // 7.1 from the corner's centre at (8, 8), and the radius is 8.
    const QColor cardColour = shown.pixelColor(3, 3);
    // Empty flags leave out the window background that render() draws by default, which would
    // cover the card around the track.
    toggle->render(&shown, toggle->pos(), QRegion(), QWidget::RenderFlags());
    // The track beside the knob, at the end the knob is not at.
    const QPoint track = toggle->pos() + QPoint(toggle->width() - 5, toggle->height() / 2);
    EXPECT_GE(contrastRatio(shown.pixelColor(track), cardColour), 1.5);
}

TEST(PaletteKit, ShimmerPulsesOnlyWhileShown) {
    SkeletonRow row(120);
    Shimmer* shimmer = Shimmer::apply(&row);
    EXPECT_FALSE(shimmer->running());
    row.show();
    EXPECT_TRUE(shimmer->running());
    row.hide();
    EXPECT_FALSE(shimmer->running());
    // Stopping must also reset the opacity, or a row hidden in mid-pulse would come back dimmed.
    EXPECT_DOUBLE_EQ(shimmer->opacity(), 1.0);
}

TEST(PaletteKit, ShimmerEasesOutAndBackAndOnlyThePlaceholdersFollowIt) {
    // One cycle takes two half periods: full at the start, dimmest after one, full again after
    // two. At the quarter points the easing is exactly midway between the two values.
    EXPECT_DOUBLE_EQ(Shimmer::opacityAt(0), 1.0);
    EXPECT_NEAR(Shimmer::opacityAt(Shimmer::halfPeriodMs / 2), (1 + Shimmer::dimmedOpacity) / 2, 1e-9);
    EXPECT_NEAR(Shimmer::opacityAt(Shimmer::halfPeriodMs), Shimmer::dimmedOpacity, 1e-9);
    EXPECT_NEAR(Shimmer::opacityAt(3 * Shimmer::halfPeriodMs / 2), (1 + Shimmer::dimmedOpacity) / 2, 1e-9);
    EXPECT_NEAR(Shimmer::opacityAt(2 * Shimmer::halfPeriodMs), 1.0, 1e-9);

    // The shimmer is put on the card, and its placeholder child looks it up from there. A plain
    // sibling, the card itself and a widget outside any shimmer all stay at full opacity.
    QWidget card;
    auto* row = new SkeletonRow(90, &card);
    auto* other = new QWidget(&card);
    Shimmer* shimmer = Shimmer::apply(&card);
    EXPECT_DOUBLE_EQ(Shimmer::opacityFor(row), shimmer->opacity());
    EXPECT_DOUBLE_EQ(Shimmer::opacityFor(other), 1.0);
    EXPECT_DOUBLE_EQ(Shimmer::opacityFor(&card), 1.0);
    QWidget lone;
    EXPECT_DOUBLE_EQ(Shimmer::opacityFor(&lone), 1.0);
    // No opacity effect: an effect re-renders the whole widget on every frame.
    EXPECT_EQ(card.graphicsEffect(), nullptr);
}

}  // namespace
}  // namespace halvex
