/*
 * Checks the small square readout drawn for the tray: one leading figure or a battery glyph, with
 * a level bar where the style has a battery. Most tests build a style and a reading, ask
 * `TrayReadout` for the figure's text, geometry or image, and compare these or count pixels. Since
 * the readout is transparent, legibility is measured after it has been laid over a panel colour.
 * The last test covers how that colour is read from a screen grab.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <optional>
#include <string>
#include <vector>

#include "Halvex/MenuBar/MenuBarPreset.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/MenuBar/TrayReadout.h"
#include "HalvexUI/StatusItem/TrayPanel.h"
#include "MenuBarImages.h"

namespace halvex {
namespace {

using State = MenuBarReading::State;

constexpr State allStates[] = {State::charging, State::holding, State::discharging, State::heatPaused,
                               State::failed};

/// The readout as the tray shows it: laid over the panel.
QImage onPanel(const QImage& readout, const QColor& panel) {
    // An opaque format, so that translucent edge pixels are blended with the panel and the
    // contrast is that of the colour finally seen.
    QImage shown(readout.size(), QImage::Format_RGB32);
    shown.fill(panel);
    QPainter painter(&shown);
    QImage pixels = readout;
    // With a ratio of one the copy is drawn pixel for pixel, whatever scale the readout carries.
    pixels.setDevicePixelRatio(1);
    painter.drawImage(0, 0, pixels);
    return shown;
}

/// The rows of `box` holding a pixel that stands out from `panel` by `contrast`: their span.
int contrastingSpan(const QImage& shown, const QRect& box, const QColor& panel, double contrast) {
    // The span runs from the first standing-out row to the last, gaps between them included: rows
    // 4 and 14 give 11. A box with no such row gives 0.
    int first = -1, last = -1;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (contrastRatio(shown.pixelColor(x, y), panel) >= contrast) {
                if (first < 0) first = y;
                last = y;
                // One pixel is enough for a row to count.
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

std::vector<MenuBarConfig> everyStyle() {
    std::vector<MenuBarConfig> styles;
    for (const auto& preset : MenuBarPreset::all()) styles.push_back(preset.config);
    // Styles led by a figure other than the percentage.
    styles.push_back(MenuBarImages::config(MenuBarConfig::Battery::standard, false, true, true));
    styles.push_back(MenuBarImages::config(MenuBarConfig::Battery::none, false, false, true));
    return styles;
}

TEST(TrayReadout, TheLeadingFigureIsHalfTheSlotHighAndReadsAgainstThePanel) {
    // From dark to light, with a mid grey and a blue in between: the foreground is chosen for the
    // panel, and a middling panel leaves it the least room for contrast.
    const QColor panels[] = {TrayReadout::unknownPanel(), QColor(0x30, 0x30, 0x30), grey(0.5),
                             QColor(0xee, 0xee, 0xee), QColor(0x2e, 0x5c, 0x9a)};
    for (const int side : {16, 22, 32}) {
        const QSize slot(side, side);
        for (const auto& config : everyStyle()) {
            for (const State state : allStates) {
                for (const int percent : {5, 64, 100}) {
                    // Two sets of values, so figures of different widths are tried; the second has
                    // a temperature of three digits.
                    for (const auto& [watts, celsius] : {std::pair{9.9, 36.0}, std::pair{88.0, 104.0}}) {
                        const auto reading =
                            MenuBarImages::reading(percent, state, state == State::charging, watts, celsius);
                        for (const QColor& panel : panels) {
                            // The panel is passed in because the drawing picks its colours to suit
                            // it; the same one then goes underneath in `onPanel`.
                            const QImage readout = TrayReadout::image(config, reading, slot, 1.0, panel);
                            ASSERT_EQ(readout.size(), slot);
                            const QImage shown = onPanel(readout, panel);
                            const QString text = TrayReadout::figureText(config, reading);
                            SCOPED_TRACE(testing::Message()
                                         << side << " px, battery " << static_cast<int>(config.battery) << " "
                                         << text.toStdString() << ", state " << static_cast<int>(state)
                                         << ", panel " << panel.name().toStdString());
                            if (TrayReadout::lead(config) == TrayReadout::Lead::glyph) {
                                EXPECT_TRUE(text.isEmpty());
                                // A glyph is wide and not tall, so the image is turned by 90
                                // degrees and its width is measured as rows. It must fill eight
                                // tenths of the slot, rounded down: 12 of 16, 17 of 22 and 25 of
                                // 32.
                                EXPECT_GE(contrastingSpan(shown.transformed(QTransform().rotate(90)),
                                                          QRect(0, 0, side, side), panel, 1.5),
                                          side * 8 / 10);
                                continue;
                            }
                            // Made from the same slot, text and battery as the image, so the box
                            // found here is where the figure was drawn.
                            const auto g = TrayReadout::geometry(slot, text, TrayReadout::battery(config));
                            // Doubling the span avoids halving the side: in a slot of 22 the
                            // figure needs at least 11 rows.
                            EXPECT_GE(contrastingSpan(shown, g.figure, panel, 4.5) * 2, side);
                            EXPECT_GE(contrastRatio(TrayReadout::foregroundOn(panel), panel), 4.5);
                        }
                    }
                }
            }
        }
    }
}

TEST(TrayReadout, TheLeadFollowsWhatTheStyleShowsFirst) {
    const auto r = MenuBarImages::reading(64, State::holding, true, 9.94, 36);
    // When several figures are switched on, watts win over the temperature and the temperature
    // over the percentage. The battery glyph leads only when no figure is on.
    const struct {
        MenuBarConfig config;
        TrayReadout::Lead lead;
        const char* text;
    } cases[] = {
        {MenuBarImages::config(MenuBarConfig::Battery::standard, true, true, true), TrayReadout::Lead::watts,
         "9.9W"},
        {MenuBarImages::config(MenuBarConfig::Battery::standard, true, false, true),
         TrayReadout::Lead::temperature, "36°"},
        {MenuBarImages::config(MenuBarConfig::Battery::standard, true), TrayReadout::Lead::percent, "64"},
        {MenuBarImages::config(MenuBarConfig::Battery::numberInside, true), TrayReadout::Lead::percent, "64"},
        {MenuBarImages::config(MenuBarConfig::Battery::standard, false, true, true), TrayReadout::Lead::watts,
         "9.9W"},
        {MenuBarImages::config(MenuBarConfig::Battery::none, false, false, true),
         TrayReadout::Lead::temperature, "36°"},
        {MenuBarImages::config(MenuBarConfig::Battery::large, false), TrayReadout::Lead::glyph, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrayReadout::lead(c.config), c.lead);
        EXPECT_EQ(TrayReadout::figureText(c.config, r).toStdString(), c.text);
    }
}

MenuBarConfig preset(const std::string& id) {
    for (const auto& p : MenuBarPreset::all()) {
        if (p.id == id) return p.config;
    }
    // Fails the test without ending it: the caller goes on with a default style, and the message
    // names the id that wasn't found.
    ADD_FAILURE() << "no preset " << id;
    return {};
}

TEST(TrayReadout, EachStyleLeadsWithItsOwnFigureAndBattery) {
    // The 23.5 watts are shown as "24W", rounded to a whole number, while the 9.94 of the previous
    // test keeps a decimal.
    const auto r = MenuBarImages::reading(84, State::charging, true, 23.5, 31);
    const struct {
        const char* id;
        const char* text;
        std::optional<MenuBarConfig::Battery> battery;
    } cases[] = {
        {"classic", "84", MenuBarConfig::Battery::standard},
        {"icon", "", MenuBarConfig::Battery::large},
        {"inside", "84", MenuBarConfig::Battery::numberInside},
        {"power", "24W", MenuBarConfig::Battery::standard},
        {"thermal", "31°", MenuBarConfig::Battery::standard},
        {"dashboard", "24W", MenuBarConfig::Battery::numberInside},
        {"percent", "84", std::nullopt},
        {"numbers", "24W", std::nullopt},
        {"mono", "84", MenuBarConfig::Battery::standard},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const MenuBarConfig config = preset(c.id);
        EXPECT_EQ(TrayReadout::figureText(config, r).toStdString(), c.text);
        EXPECT_EQ(TrayReadout::battery(config), c.battery);
        // A style without a glyph has no battery with its figure.
        const auto g = TrayReadout::geometry(QSize(22, 22), QString::fromUtf8(c.text), c.battery);
        // The bar takes up room exactly when there is a battery to show; for "percent" and
        // "numbers" it must be empty.
        EXPECT_EQ(g.bar.isEmpty(), !c.battery.has_value());
    }
}

TEST(TrayReadout, ChoosingAStyleChangesWhatTheTrayShows) {
    const QColor panel = TrayReadout::unknownPanel();
    const auto r = MenuBarImages::reading(84, State::charging, true, 23.5, 31);
    const char* ids[] = {"classic", "icon", "power", "thermal", "percent"};
    std::vector<QImage> shown;
    for (const char* id : ids) shown.push_back(TrayReadout::image(preset(id), r, QSize(22, 22), 1.0, panel));
    // Each pair is compared once, ten pairs for five styles. More than 20 of the 484 pixels have
    // to differ.
    for (std::size_t a = 0; a < shown.size(); ++a) {
        for (std::size_t b = a + 1; b < shown.size(); ++b) {
            int differing = 0;
            for (int y = 0; y < 22; ++y) {
                for (int x = 0; x < 22; ++x)
                    differing += shown[a].pixel(x, y) != shown[b].pixel(x, y) ? 1 : 0;
            }
            // More than a stray pixel: another figure or another battery.
            EXPECT_GT(differing, 20) << ids[a] << " and " << ids[b];
        }
    }
}

TEST(TrayReadout, TheBarShowsTheLevelInTheStateColour) {
    const QColor panel = TrayReadout::unknownPanel();
    const auto config = MenuBarImages::config(MenuBarConfig::Battery::standard, true);
    const QSize slot(32, 32);
    const struct {
        State state;
        int percent;
        QColor colour;
    } cases[] = {{State::charging, 50, srgb(0.2, 0.78, 0.45)},
                 {State::holding, 50, srgb(0.33, 0.55, 1.0)},
                 {State::heatPaused, 50, srgb(1.0, 0.62, 0.04)},
                 {State::discharging, 15, srgb(1.0, 0.33, 0.33)}};
    for (const auto& c : cases) {
        const auto reading = MenuBarImages::reading(c.percent, c.state);
        // The readout is read directly here, not over the panel, so a pixel's own colour and
        // opacity can be told apart.
        const QImage readout = TrayReadout::image(config, reading, slot, 1.0, panel);
        const auto g = TrayReadout::geometry(slot, TrayReadout::figureText(config, reading),
                                             TrayReadout::battery(config));
        const int y = g.bar.center().y();
        // Close to the left end, so that even the lowest level tried, 15 percent, covers the
        // pixel.
        const QColor inFill = readout.pixelColor(g.bar.left() + 3, y);
        EXPECT_NEAR(inFill.redF(), c.colour.redF(), 0.02) << c.percent;
        EXPECT_NEAR(inFill.greenF(), c.colour.greenF(), 0.02);
        EXPECT_NEAR(inFill.blueF(), c.colour.blueF(), 0.02);
        // Past the level only the faint track.
        EXPECT_LT(readout.pixelColor(g.bar.right() - 2, y).alphaF(), 0.5);
    }
}

TEST(TrayReadout, AWideFigureIsSetSmallerOrNarrowerButStaysInTheSlot) {
    for (const int side : {16, 22, 32}) {
        // The widest percentage there is. It may be narrowed to no less than 0.6 of its width,
        // while its digits keep half the slot's height and the figure and bar stay stacked inside
        // the slot.
        const auto g = TrayReadout::geometry(QSize(side, side), QStringLiteral("100"));
        EXPECT_GE(g.digitHeight * 2, side);
        EXPECT_LE(g.squeeze, 1.0);
        EXPECT_GE(g.squeeze, 0.6);
        EXPECT_LE(g.figure.bottom(), g.bar.top());
        EXPECT_LE(g.bar.bottom(), side - 1);
    }
    // A single digit fits as it is, so nothing is narrowed.
    EXPECT_DOUBLE_EQ(TrayReadout::geometry(QSize(32, 32), QStringLiteral("8")).squeeze, 1.0);
}

TEST(TrayReadout, ThePanelIsReadBesideTheIconNotUnderIt) {
    QImage grab(28, 24, QImage::Format_RGB32);
    grab.fill(QColor(0x30, 0x30, 0x30));
    {
        QPainter painter(&grab);
        painter.fillRect(QRect(3, 0, 22, 24), Qt::white);  // the icon, wider than the strips
        painter.fillRect(QRect(0, 0, 1, 3), Qt::red);      // a stray pixel of a neighbour
    }
    // The icon's rectangle covers columns 2 to 25, which leaves two columns on either side to
    // read. The stray red takes 3 of those 96 pixels and must not tint the result, so a plain
    // average wouldn't do.
    const auto colour = TrayPanel::colorBeside(grab, QRect(2, 0, 24, 24));
    ASSERT_TRUE(colour);
    EXPECT_EQ(*colour, QColor(0x30, 0x30, 0x30));
    // An icon as wide as the grab leaves nothing beside it, and the answer is empty, not a colour
    // taken from the icon.
    EXPECT_FALSE(TrayPanel::colorBeside(grab, QRect(0, 0, 28, 24)));
    // Offscreen there is no screen to read.
    EXPECT_FALSE(TrayPanel::sample(QRect(10, 0, 22, 22)));
}

}  // namespace
}  // namespace halvex
