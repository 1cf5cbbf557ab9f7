/*
 * Checks the shared drawing helpers: colours, canvases, the font, symbols, the bolt outline and
 * the transparency layer. The tests need no window: they draw into in-memory images and read
 * pixels, or compare measurements and path points. Sizes are given in points, and an image has
 * points times its ratio in pixels, which is why several tests run at 1 and at 2 and divide by the
 * ratio before comparing.
 */
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/BoltPath.h"
#include "HalvexUI/Drawing/Canvas.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Drawing/SymbolCatalogue.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Drawing/TransparencyLayer.h"

namespace halvex {
namespace {

// The colour is held by reference, so a row looks at the palette's own object and not at a copy.
struct PaletteCase {
    const char* name;
    const QColor& color;
    double red, green, blue;
};

TEST(MenuBarDrawingPalette, BaseColoursAreTheirSrgbComponentsAtFullOpacity) {
    const PaletteCase cases[] = {
        {"green", Palette::green(), 0.2, 0.78, 0.45},   {"blue", Palette::blue(), 0.33, 0.55, 1.0},
        {"violet", Palette::violet(), 0.55, 0.4, 0.98}, {"red", Palette::red(), 1.0, 0.33, 0.33},
        {"yellow", Palette::yellow(), 0.75, 0.78, 0.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked first because redF() and its siblings also answer for a colour kept in another
        // model, such as HSV, by converting it.
        EXPECT_EQ(c.color.spec(), QColor::Rgb);
        // QColor keeps its components as integers, so 0.2 comes back only nearly. The tolerance is
        // still finer than one step of an 8-bit channel, about 0.004.
        EXPECT_NEAR(c.color.redF(), c.red, 1e-3);
        EXPECT_NEAR(c.color.greenF(), c.green, 1e-3);
        EXPECT_NEAR(c.color.blueF(), c.blue, 1e-3);
        EXPECT_EQ(c.color.alphaF(), 1.0);
    }
    EXPECT_EQ(Palette::orange().alphaF(), 1.0);
}

TEST(MenuBarDrawingPalette, RoleNamesAreTheVeryColoursTheyName) {
    // Addresses are compared, not values: a role that returned an equal copy would fail.
    EXPECT_EQ(&Palette::charge(), &Palette::green());
    EXPECT_EQ(&Palette::limit(), &Palette::blue());
    EXPECT_EQ(&Palette::warm(), &Palette::orange());
    EXPECT_EQ(&Palette::low(), &Palette::red());
}

TEST(MenuBarDrawingCanvas, IsTransparentSrgbAndSizedInPointsTimesTheRatio) {
    // A part of a point is rounded up so that nothing is cut off. 26.6 gives 27 pixels at 1x, and
    // 53.2 gives 54 at 2x, where rounding to the nearest would give 53.
    const QImage one = makeCanvas(QSizeF(26.6, 22), 1);
    const QImage two = makeCanvas(QSizeF(26.6, 22), 2);
    EXPECT_EQ(one.size(), QSize(27, 22));
    EXPECT_EQ(two.size(), QSize(54, 44));
    EXPECT_EQ(two.devicePixelRatio(), 2.0);
    EXPECT_EQ(one.colorSpace(), QColorSpace(QColorSpace::SRgb));
    // A new QImage has undefined contents, so the canvas has to be cleared before anyone draws on
    // it.
    EXPECT_EQ(qAlpha(one.pixel(5, 5)), 0);
}

TEST(MenuBarDrawingAppearance, FollowsThePalettesWindowColour) {
    // A round trip: the palette made for an appearance must be read back as that same appearance.
    EXPECT_EQ(appearanceOf(paletteFor(Appearance::dark)), Appearance::dark);
    EXPECT_EQ(appearanceOf(paletteFor(Appearance::light)), Appearance::light);
    EXPECT_GT(primaryColor(Appearance::dark).lightnessF(), 0.9);
    EXPECT_LT(primaryColor(Appearance::light).lightnessF(), 0.1);
    EXPECT_LT(secondaryColor(Appearance::light).alphaF(), primaryColor(Appearance::light).alphaF());
}

TEST(MenuBarDrawingFont, IsDejaVuSansCondensedWithDigitsOfOneWidth) {
    // Stops here when the font is missing, since Qt would quietly substitute another family and
    // the checks below would measure that one.
    ASSERT_TRUE(SystemFont::isInstalled()) << "install fonts-dejavu-extra";
    for (const auto weight :
         {FontWeight::regular, FontWeight::medium, FontWeight::semibold, FontWeight::bold}) {
        const QFont font = SystemFont::font(13, weight);
        // QFontInfo tells which font was really matched; QFont::family() would just repeat the
        // name asked for.
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans Condensed"));
        const QImage canvas = makeCanvas(QSizeF(10, 10));
        const QFontMetricsF metrics(font, &canvas);
        const double zero = metrics.horizontalAdvance(QStringLiteral("0"));
        // The byte array yields the nine digits alone. A plain string literal in this loop would
        // also yield its closing null character.
        for (const char digit : QByteArrayLiteral("123456789")) {
            EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QString(QChar(digit))), zero) << digit;
        }
    }
}

TEST(MenuBarDrawingFont, SizesAreInPointsOfTheCanvasAtEveryRatio) {
    const QFont font = SystemFont::font(20, FontWeight::regular);
    double widths[2] = {};
    for (int ratio = 1; ratio <= 2; ++ratio) {
        QImage canvas = makeCanvas(QSizeF(60, 30), ratio);
        const QFontMetricsF metrics(font, &canvas);
        // An em of 20 points: a line is a little over 20 high.
        EXPECT_GT(metrics.height(), 20.0);
        // If the ratio leaked into the font size, the line at 2x would be over 40 high and fail
        // here.
        EXPECT_LT(metrics.height(), 26.0);
        widths[ratio - 1] = metrics.horizontalAdvance(QStringLiteral("100%"));
        // The drawn ink spans the same number of points at 1x and 2x.
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // The point given to drawText() is the baseline, so the ascent puts the top of the line at
        // the top edge of the canvas.
        painter.drawText(QPointF(0, metrics.ascent()), QStringLiteral("8"));
        painter.end();
        int inked = 0;
        // Finds the rightmost column with clear ink. x + 1 turns the column's index into a width,
        // and the threshold of 128 leaves out faint smoothed edges.
        for (int x = 0; x < canvas.width(); ++x) {
            for (int y = 0; y < canvas.height(); ++y) {
                if (qAlpha(canvas.pixel(x, y)) > 128) {
                    inked = std::max(inked, x + 1);
                    break;
                }
            }
        }
        // Ink is counted in pixels and compared in points: 20 pixels at 2x are 10 points, half of
        // the 20-point em.
        EXPECT_NEAR(inked / double(ratio), 0.5 * 20, 2.0);
    }
    EXPECT_DOUBLE_EQ(widths[0], widths[1]);
}

TEST(MenuBarDrawingSymbols, KnownNamesDrawAndUnknownOnesAreUnavailable) {
    for (const auto name : SymbolCatalogue::names()) {
        SCOPED_TRACE(std::string(name));
        const auto symbol = SymbolCatalogue::symbol(name, 10, FontWeight::bold);
        // Must stop the test here, because the optional is dereferenced from the next line on.
        ASSERT_TRUE(symbol.has_value());
        EXPECT_GT(symbol->size.width(), 0);
        const QRectF bounds = symbol->path.boundingRect();
        // The outline starts at the origin and fills its size exactly, so a caller can place a
        // symbol by its size alone.
        EXPECT_NEAR(bounds.left(), 0, 1e-6);
        EXPECT_NEAR(bounds.top(), 0, 1e-6);
        EXPECT_NEAR(bounds.width(), symbol->size.width(), 1e-6);
        EXPECT_NEAR(bounds.height(), symbol->size.height(), 1e-6);
        const auto larger = SymbolCatalogue::symbol(name, 20, FontWeight::bold);
        EXPECT_NEAR(larger->size.height(), 2 * symbol->size.height(), 1e-6);
        // Outline symbols (a pause sign, a laptop) are hollow in the middle: ink anywhere counts.
        const QImage image = symbol->image(Qt::black, 2);
        bool inked = false;
        for (int y = 0; y < image.height() && !inked; ++y) {
            for (int x = 0; x < image.width() && !inked; ++x) inked = qAlpha(image.pixel(x, y)) > 0;
        }
        EXPECT_TRUE(inked);
    }
    // The filled symbols the status item draws are solid at their middle.
    for (const char* name : {"bolt.fill", "thermometer.medium"}) {
        const auto symbol = SymbolCatalogue::symbol(name, 10, FontWeight::bold);
        // The image is drawn at 2x, so x = width is halfway across and y = 1.2 times the height
        // lies 60% down.
        EXPECT_GT(
            qAlpha(symbol->image(Qt::black, 2).pixel(symbol->size.width(), symbol->size.height() * 1.2)), 0)
            << name;
    }
    EXPECT_TRUE(SymbolCatalogue::contains("bolt.fill"));
    EXPECT_TRUE(SymbolCatalogue::contains("thermometer.medium"));
    // Names must match exactly: a missing suffix or a capital letter is enough to get no symbol.
    for (const char* name : {"bolt", "Bolt.fill", "", "no.such.symbol"}) {
        EXPECT_FALSE(SymbolCatalogue::symbol(name, 10).has_value()) << name;
    }
    EXPECT_FALSE(SymbolCatalogue::symbol("bolt.fill", 0).has_value());
}

// Symbols are kept once drawn: asked again, each size and weight is still its own.
TEST(MenuBarDrawingSymbols, ASymbolAskedAgainIsTheSameAndEachWeightItsOwn) {
    const auto regular = SymbolCatalogue::symbol("chevron.right", 9.5, FontWeight::regular);
    // Asked for between the two regular ones, so a store that ignored the weight would hand this
    // outline back for the third.
    const auto black = SymbolCatalogue::symbol("chevron.right", 9.5, FontWeight::black);
    const auto again = SymbolCatalogue::symbol("chevron.right", 9.5, FontWeight::regular);
    ASSERT_TRUE(regular && black && again);
    EXPECT_GT(black->size.width(), regular->size.width());
    EXPECT_EQ(again->path, regular->path);
    EXPECT_EQ(again->size, regular->size);
    EXPECT_NE(SymbolCatalogue::symbol("chevron.left", 9.5, FontWeight::regular)->path, regular->path);
    // NaN fails every ordered comparison, so a plain test for sizes of zero or less would let it
    // through.
    EXPECT_FALSE(SymbolCatalogue::symbol("chevron.right", std::nan(""), FontWeight::regular).has_value());
}

TEST(MenuBarDrawingSymbols, BoltPassesThroughItsSixPoints) {
    const QPainterPath path = boltPath(QRectF(10, 20, 100, 200));
    // Six corners and a seventh element that returns to the first and closes the outline.
    ASSERT_EQ(path.elementCount(), 7);
    // The corners are fixed fractions of the rectangle. The first x is 10 + 0.781 * 100 = 88.1,
    // and the second y is 20 + 0.55 * 200 = 130.
    const QPointF expected[] = {{88.1, 20}, {10, 130}, {54.5, 130}, {31.9, 220}, {110, 107}, {65.5, 107}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(path.elementAt(i).x, expected[i].x(), 1e-9) << i;
        EXPECT_NEAR(path.elementAt(i).y, expected[i].y(), 1e-9) << i;
    }
    EXPECT_EQ(QPointF(path.elementAt(6)), expected[0]);
}

TEST(MenuBarDrawingLayer, ErasingInsideTheLayerKeepsWhatLiesBeneathIt) {
    for (const double ratio : {1.0, 2.0}) {
        QImage canvas = makeCanvas(QSizeF(20, 10), ratio);
        QPainter painter(&canvas);
        painter.fillRect(QRectF(0, 0, 10, 10), Qt::red);
        {
            // The braces end the layer before painter.end(), as it was built on that painter and
            // must not outlive its use.
            TransparencyLayer layer(painter);
            layer.painter().fillRect(QRectF(0, 0, 20, 10), Qt::blue);
            // DestinationOut removes what is already there by the opacity of what is drawn, so the
            // black itself never shows. Without a layer it would erase the red as well.
            layer.painter().setCompositionMode(QPainter::CompositionMode_DestinationOut);
            layer.painter().fillRect(QRectF(4, 0, 12, 10), Qt::black);
        }
        painter.end();
        // Takes x in points and reads the pixel on the middle row: x = 6 is pixel 12 at 2x. Red
        // covers 0 to 10, blue 0 to 20 and the hole 4 to 16, so the four samples fall on blue,
        // hole over red, hole over nothing, and blue.
        const auto at = [&](double x) { return canvas.pixelColor(int(x * ratio), int(5 * ratio)); };
        EXPECT_EQ(at(1), QColor(Qt::blue));
        EXPECT_EQ(at(6), QColor(Qt::red)) << "the erased hole shows the red beneath";
        EXPECT_EQ(at(12).alpha(), 0) << "nothing beneath: the hole is clear";
        EXPECT_EQ(at(18), QColor(Qt::blue));
    }
}

}  // namespace
}  // namespace halvex
