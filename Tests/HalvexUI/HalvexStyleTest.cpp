/*
 * Judges the kit's style by its output: most tests paint a control into an image and compare
 * sampled pixels with colours of the palette. The usual path puts a control in a small window,
 * grabs the window and reads pixels through near and distance, once for each appearance. Controls
 * sit at (10, 10), so a window pixel is the control's own coordinate plus 10. The last test paints
 * on a device that draws nothing and counts clip paths instead. A QApplication that already uses
 * the kit's style has to exist before these tests run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QStyleOption>
#include <QTest>
#include <QTimeEdit>
#include <cmath>
#include <functional>
#include <memory>

#include "ControlKinds.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/ReadableTint.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/HalvexStyle.h"
#include "HalvexUI/Views/MenuItemLook.h"

namespace halvex {
namespace {

using drawnControls::appearances;
using drawnControls::nameOf;

/// A window in `appearance` holding `control` at (10, 10) in `size`.
std::unique_ptr<QWidget> windowWith(Appearance appearance, QWidget* control, QSize size) {
    // The window becomes the control's parent and so its owner: callers pass a new heap widget,
    // never delete it, and keep the returned pointer for as long as they use the control.
    auto window = std::make_unique<QWidget>();
    // Set on the window rather than on the control, which inherits the palette once it is a child.
    window->setPalette(paletteFor(appearance));
    window->setAutoFillBackground(true);
    control->setParent(window.get());
    control->setGeometry(QRect(QPoint(10, 10), size));
    // Leaves 10 pixels of plain window on each side of the control. An 11 by 150 scroll bar gets a
    // 31 by 170 window.
    window->resize(size + QSize(20, 20));
    return window;
}

// All colour limits in these tests, such as 24 and 120, are in the units of this shared measure.
double distance(const QColor& a, const QColor& b) {
    return drawnControls::colourDistance(a, b);
}

// The tolerance lets a slightly blended or rounded pixel still match. The limit is exclusive, so a
// distance of exactly 24 counts as a different colour.
bool near(const QColor& a, const QColor& b) {
    return distance(a, b) < 24;
}

TEST(HalvexStyleTest, TheApplicationDrawsInTheKitsPaletteInTheDesktopsAppearance) {
    // The cast gives null when another style is installed, and the test then stops, because
    // nothing after it would say anything about this kit.
    ASSERT_NE(qobject_cast<HalvexStyle*>(QApplication::style()), nullptr);
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), fillUnderWhite(Palette::blue()));
    for (const Appearance appearance : appearances) {
        SCOPED_TRACE(nameOf(appearance));
        // What a desktop of that appearance offers becomes the kit's palette of it.
        QPalette desktop(appearance == Appearance::dark ? QColor(45, 45, 48) : QColor(236, 236, 236));
        // polish takes the palette by reference and rewrites it, so the checks below read the
        // result from desktop itself. What goes in was built from a single button colour, nearly
        // black or nearly white, which Qt derives the other roles from.
        QApplication::style()->polish(desktop);
        const QPalette kit = paletteFor(appearance);
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Text, QPalette::ToolTipBase})
            EXPECT_EQ(desktop.color(role), kit.color(role)) << role;
        // The highlight is expected to be the same blue in both appearances, unlike the roles
        // compared above.
        EXPECT_EQ(desktop.color(QPalette::Highlight), fillUnderWhite(Palette::blue()));
    }
}

TEST(HalvexStyleTest, ScrollThumbStandsOutFromItsWindowWithNoGroove) {
    for (const Appearance appearance : appearances) {
        SCOPED_TRACE(nameOf(appearance));
        auto* bar = new QScrollBar(Qt::Vertical);
        bar->setRange(0, 100);
        // The thumb's share of the bar is the page step over the range plus the page step: 50 /
        // (100 + 50), a third. On a bar 150 pixels tall that is about 50 pixels, and with the
        // value at 0 they are the top ones.
        bar->setPageStep(50);
        auto window = windowWith(appearance, bar, QSize(11, 150));
        // grab renders the window without showing it, so no window system has to map or activate
        // anything here.
        const QImage image = window->grab().toImage();
        const QColor windowColor = paletteFor(appearance).color(QPalette::Window);
        // The thumb sits at the top (a third of the bar); below it the bar shows the window.
        const QColor thumb = image.pixelColor(15, 10 + 25);
        // Column 15 is 5 pixels into the 11 pixel bar, its middle. Row 120 of the bar is far below
        // a thumb that ends near row 50, while the thumb's sample at row 25 is halfway down it.
        const QColor groove = image.pixelColor(15, 10 + 120);
        EXPECT_TRUE(near(groove, windowColor)) << groove.name().toStdString();
        // Dark on a light window, light on a dark one: never a pale thumb in a darker groove.
        if (appearance == Appearance::light) {
            // A margin is asked for, not just a difference, so that a thumb barely darker than the
            // window fails too. The dark case below asks for a smaller step, 0.08, in the other
            // direction.
            EXPECT_LT(relativeLuminance(thumb), relativeLuminance(windowColor) - 0.15);
        } else {
            EXPECT_GT(relativeLuminance(thumb), relativeLuminance(windowColor) + 0.08);
        }
    }
}

TEST(HalvexStyleTest, MenuWithoutIconsStartsItsTextAtTheEdgeAndHighlightsInTheAccent) {
    for (const Appearance appearance : appearances) {
        SCOPED_TRACE(nameOf(appearance));
        QMenu menu;
        menu.setPalette(paletteFor(appearance));
        QAction* settings = menu.addAction(QStringLiteral("Settings…"));
        QAction* quit = menu.addAction(QStringLiteral("Quit Halvex"));
        // Makes the item paint as selected without a mouse or an open menu.
        menu.setActiveAction(settings);
        // The menu is never shown, so it has to be given its size here before it is grabbed and
        // the item rectangles are read.
        menu.resize(menu.sizeHint());
        const QImage image = menu.grab().toImage();
        const QRect highlighted = menu.actionGeometry(settings);
        // Three pixels in from the left is still inside the item's padding, so the sample meets
        // the highlight and not a letter.
        EXPECT_TRUE(near(image.pixelColor(highlighted.left() + 3, highlighted.center().y()),
                         fillUnderWhite(Palette::blue())));
        // The first ink of the plain item is its text, right after the item's padding.
        const QRect plain = menu.actionGeometry(quit);
        // The panel's colour is read from the image next to the text, not taken from the palette,
        // so the search below measures contrast with what was really painted.
        const QColor panel = image.pixelColor(plain.left() + 1, plain.center().y());
        int firstInk = -1;
        // Goes column by column from the left and stops at the first column holding a strongly
        // contrasting pixel. Faint antialiased edges stay under 120 and are passed over. If no ink
        // is found, firstInk remains -1 and the lower bound below fails.
        for (int x = plain.left(); x < plain.right() && firstInk < 0; ++x) {
            for (int y = plain.top(); y <= plain.bottom(); ++y) {
                if (distance(image.pixelColor(x, y), panel) > 120) {
                    firstInk = x;
                    break;
                }
            }
        }
        // The text may start from 1 pixel before the padding to 3 after it, which leaves room for
        // the blank edge of a glyph but not for an empty icon column.
        EXPECT_GE(firstInk, plain.left() + MenuItemLook::padding - 1);
        EXPECT_LE(firstInk, plain.left() + MenuItemLook::padding + 3);
    }
}

TEST(HalvexStyleTest, DropDownListOpensAsAMenuWithItsChosenItemChecked) {
    QComboBox combo;
    combo.addItems({QStringLiteral("Never"), QStringLiteral("On battery")});
    QStyleOptionComboBox comboOption;
    comboOption.initFrom(&combo);
    // A nonzero hint tells QComboBox to open its list as a popup menu, whose rows are then drawn
    // as menu items. That is why the rest of the test draws CE_MenuItem by hand.
    EXPECT_TRUE(combo.style()->styleHint(QStyle::SH_ComboBox_Popup, &comboOption, &combo));
    for (const Appearance appearance : appearances) {
        SCOPED_TRACE(nameOf(appearance));
        QStyleOptionMenuItem item;
        item.palette = paletteFor(appearance);
        // Selected as well as checked, so the mark has to show on the accent fill and not on the
        // plain panel.
        item.state = QStyle::State_Enabled | QStyle::State_Selected;
        item.rect = QRect(0, 0, 140, 24);
        item.text = QStringLiteral("On battery");
        item.menuItemType = QStyleOptionMenuItem::Normal;
        item.checkType = QStyleOptionMenuItem::NonExclusive;
        item.checked = true;
        item.font = combo.font();
        item.fontMetrics = QFontMetrics(item.font);
        QImage image(item.rect.size(), QImage::Format_ARGB32_Premultiplied);
        // Starting from transparent pixels, any colour found later was put there by the style.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        combo.style()->drawControl(QStyle::CE_MenuItem, &item, &painter, &combo);
        // Painting has to be finished before the pixels are read.
        painter.end();
        EXPECT_TRUE(near(image.pixelColor(3, 12), fillUnderWhite(Palette::blue())));
        // The check mark, in white on the accent, in its column before the text.
        int white = 0;
        // Looks through the full height of the check column, whose right end is exclusive, so
        // white letters starting after it are not counted. At least 7 near-white pixels are
        // needed, more than a few stray ones.
        for (int x = MenuItemLook::padding; x < MenuItemLook::padding + MenuItemLook::checkColumn; ++x)
            for (int y = 0; y < 24; ++y) white += near(image.pixelColor(x, y), Qt::white);
        EXPECT_GT(white, 6);
    }
}

// initStyleOption is protected in QSlider. Making it public lets the test ask the style for the
// handle's place with the same option the slider paints with.
struct OpenSlider : QSlider {
    using QSlider::initStyleOption;
    using QSlider::QSlider;
};

TEST(HalvexStyleTest, SliderHasARoundHandleAndFillsItsTrackInItsTint) {
    for (const Appearance appearance : appearances) {
        for (const QColor& tint : {Palette::blue(), Palette::orange()}) {
            SCOPED_TRACE(nameOf(appearance));
            auto* slider = new OpenSlider(Qt::Horizontal);
            slider->setRange(0, 100);
            // Half of the range puts the handle near the middle of the 200 pixel slider, so that x
            // = 40 lies clearly before it and x = 170 clearly after it.
            slider->setValue(50);
            QPalette palette = paletteFor(appearance);
            palette.setColor(QPalette::Highlight, tint);
            auto window = windowWith(appearance, slider, QSize(200, 22));
            // Goes on the slider itself, so the tint replaces the highlight for this control and
            // the window keeps its own palette.
            slider->setPalette(palette);
            const QImage image = window->grab().toImage();
            QStyleOptionSlider option;
            slider->initStyleOption(&option);
            // The style answers in the slider's coordinates; the shift by 10 turns them into those
            // of the grabbed window.
            const QRect knob =
                slider->style()
                    ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
                    .translated(10, 10);
            const QColor centre = image.pixelColor(knob.center());
            // The handle has to be light in both appearances, on a dark window as well.
            EXPECT_GT(relativeLuminance(centre), 0.5);
            // Round: the corner of the handle's square shows the window, not the handle.
            const QColor windowColor = paletteFor(appearance).color(QPalette::Window);
            // One pixel in from the corner may be partly blended, so it need not equal the
            // window's colour. It has to be less than half as far from it as the handle's centre
            // is.
            EXPECT_LT(distance(image.pixelColor(knob.topLeft() + QPoint(1, 1)), windowColor),
                      distance(centre, windowColor) / 2);
            // Filled in the tint before the handle, not after it.
            EXPECT_TRUE(near(image.pixelColor(10 + 40, knob.center().y()), tint));
            EXPECT_FALSE(near(image.pixelColor(10 + 170, knob.center().y()), tint));
        }
    }
}

/// A control of each kind that the style draws, with a focus of its own.
std::vector<ControlKind> controlKinds() {
    // Each entry holds a function that makes the control, not the control itself: every call gives
    // a new widget without a parent, which windowWith can then own.
    return {
        {"line edit", [] { return new QLineEdit(QStringLiteral("Video calls")); }, QSize(140, 26)},
        {"drop-down list",
         [] {
             auto* combo = new QComboBox;
             combo->addItems({QStringLiteral("Below 20%")});
             combo->setFocusPolicy(Qt::StrongFocus);
             return combo;
         },
         QSize(140, 26)},
        {"time box", [] { return new QTimeEdit(QTime(22, 30)); }, QSize(100, 26)},
        {"slider",
         [] {
             auto* slider = new QSlider(Qt::Horizontal);
             slider->setValue(40);
             slider->setFocusPolicy(Qt::StrongFocus);
             return slider;
         },
         QSize(140, 22)},
        {"check box",
         [] {
             auto* box = new QCheckBox(QStringLiteral("Don't ask again"));
             box->setChecked(true);
             box->setFocusPolicy(Qt::StrongFocus);
             return box;
         },
         QSize(150, 24)},
    };
}

// Counts pixels whose blue exceeds their red by more than 50. Greys, black and white have equal
// channels and add nothing, while (60, 120, 220) counts with a difference of 160.
int bluish(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.blue() - c.red() > 50;
        }
    return count;
}

// Adds up how far every pixel is from the background. It is a sum and not a mean, so it compares
// only images of equal size. Paler colours lower it even when the shapes stay the same.
double ink(const QImage& image, const QColor& background) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += distance(image.pixelColor(x, y), background);
    return sum;
}

TEST(HalvexStyleTest, ControlsShowAFocusRingOnlyWhileFocusedAndFadeWhenDisabled) {
    for (const Appearance appearance : appearances) {
        for (const ControlKind& kind : controlKinds()) {
            SCOPED_TRACE(std::string(kind.name) + ", " + nameOf(appearance));
            QWidget* control = kind.make();
            auto window = windowWith(appearance, control, kind.size);
            // Somewhere else for the focus to be, so the control can be painted unfocused while
            // its window is active. At 1 by 1 pixel in the corner it stays clear of the control.
            auto* elsewhere = new QLineEdit(window.get());
            elsewhere->setGeometry(0, 0, 1, 1);
            window->show();
            window->activateWindow();
            // A widget has the keyboard focus only in an active window, so without this wait the
            // focused picture could be taken too early.
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            elsewhere->setFocus();
            const QImage resting = control->grab().toImage();
            // Gives the focus as the Tab key would, the case in which a keyboard user depends on
            // the ring.
            control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(control->hasFocus());
            const QImage focused = control->grab().toImage();
            // Measured against the resting picture, so blue that a control shows anyway is not
            // taken for a ring.
            EXPECT_GT(bluish(focused), bluish(resting) + 20);
            // The focus leaves before the control is disabled, so that a ring cannot add to the
            // ink of the disabled picture.
            elsewhere->setFocus();
            control->setEnabled(false);
            const QImage disabled = control->grab().toImage();
            const QColor background = paletteFor(appearance).color(QPalette::Window);
            // Disabling has to take away more than a fifth of the control's contrast with the
            // window.
            EXPECT_LT(ink(disabled, background), 0.8 * ink(resting, background));
        }
    }
}

/// Counts the clip paths set on it; draws nothing.
class ClipCounter final : public QPaintEngine {
public:
    // Claims every feature, so that QPainter passes its state and shapes on instead of emulating
    // what an engine lacks, which would change what is counted.
    ClipCounter() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Clipping to a rectangle or region is reported under another flag, so it does not count here.
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & QPaintEngine::DirtyClipPath) ++clipPaths;
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override {}
    Type type() const override { return QPaintEngine::User; }

    int clipPaths = 0;
};

class ClipCountingDevice final : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    // Mutable because paintEngine is const yet has to hand out an engine that can be painted with.
    // It lives inside the device, so the count is read from the device after rendering.
    mutable ClipCounter engine;

protected:
    // The answers have to agree with each other, as Qt derives sizes and scaling from them: 400
    // pixels at 96 per inch are 400 / 96 × 25.4, about 106 millimetres.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
            case PdmHeight:
                return 400;
            case PdmWidthMM:
            case PdmHeightMM:
                return 106;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return 0;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                // Qt reads this metric as the pixel ratio times its own fixed factor, so the
                // factor alone stands for a ratio of 1.
                return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }
};

TEST(HalvexStyleTest, ControlsAreDrawnWithoutClippingToAPath) {
    // Path clipping is what a paint costs most on an X server; rounded shapes are filled instead.
    for (const Appearance appearance : appearances) {
        for (const ControlKind& kind : controlKinds()) {
            SCOPED_TRACE(std::string(kind.name) + ", " + nameOf(appearance));
            auto window = windowWith(appearance, kind.make(), kind.size);
            // A new device for each control starts the count at 0, so a failure belongs to the
            // control named in the trace.
            ClipCountingDevice device;
            window->render(&device);
            EXPECT_EQ(device.engine.clipPaths, 0);
        }
        QMenu menu;
        menu.setPalette(paletteFor(appearance));
        // A highlighted item, a separator and a submenu entry take the menu through its different
        // kinds of row in one rendering.
        menu.setActiveAction(menu.addAction(QStringLiteral("Settings…")));
        menu.addSeparator();
        menu.addMenu(QStringLiteral("Charge limit"));
        auto* bar = new QScrollBar(Qt::Vertical);
        bar->setRange(0, 10);
        auto window = windowWith(appearance, bar, QSize(11, 100));
        ClipCountingDevice device;
        menu.render(&device);
        window->render(&device);
        EXPECT_EQ(device.engine.clipPaths, 0) << nameOf(appearance);
    }
}

}  // namespace
}  // namespace halvex
