// Labels drawn in a tint on a pill of that tint read at 4.5:1 or more in both appearances,
// wherever the pill stands, and keep their pill's colour. Measured as a reader's eye meets
// them: from the widgets' own pictures, the pill's fill against its text's deepest pixel.
#include <gtest/gtest.h>

#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Halvex/Processes/ActiveLimit.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/ReadableTint.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Energy/ActionPill.h"
#include "HalvexUI/Energy/LimitBadge.h"
#include "HalvexUI/Views/Chip.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/PillLabel.h"

namespace halvex {
namespace {

struct Measured {
    QColor fill;
    QColor ink;
    double contrast;
};

/// `widget` drawn at twice the pixels over `ground`: its pill's fill (the colour most of it
/// is), and the pixel of its text farthest from that fill.
Measured measure(QWidget& widget, const QColor& ground) {
    widget.resize(widget.sizeHint());
    QImage image(widget.size() * 2, QImage::Format_ARGB32);
    image.setDevicePixelRatio(2);
    image.fill(ground);
    {
        QPainter painter(&image);
        widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    QMap<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb fill = counts.firstKey();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts[fill]) fill = it.key();
    Measured measured{QColor(fill), QColor(fill), 1};
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double contrast = contrastRatio(QColor(it.key()), measured.fill);
        if (contrast > measured.contrast) measured = {measured.fill, QColor(it.key()), contrast};
    }
    return measured;
}

/// How far apart two hues are, in degrees round the circle.
double hueDistance(const QColor& a, const QColor& b) {
    const double d = std::fabs(a.hsvHueF() - b.hsvHueF()) * 360;
    return std::min(d, 360 - d);
}

TEST(LabelContrast, EveryTintedLabelReadsOnItsPillInBothAppearancesAndKeepsItsColour) {
    struct Kind {
        const char* name;
        std::function<std::unique_ptr<QWidget>(const QColor&)> make;
    };
    const std::vector<Kind> kinds{
        // The actions pane's "Start" labels.
        {"a menu's pill label",
         [](const QColor& tint) { return std::make_unique<PillLabel>("Start", tint); }},
        // A process row's "Quit all 4", "Force" and "Limit".
        {"a row's action pill",
         [](const QColor& tint) { return std::make_unique<ActionPill>("Quit all 4", tint); }},
        // The calibration banner's "Stop", and the windows' other pills.
        {"a pill button",
         [](const QColor& tint) { return std::make_unique<PillButton>("Stop", tint, false); }},
        {"a status chip",
         [](const QColor& tint) {
             return std::make_unique<Chip>("Charging", QStringLiteral("bolt.fill"), tint);
         }},
    };
    const std::vector<std::pair<const char*, QColor>> tints{
        {"green", Palette::green()},   {"blue", Palette::blue()}, {"violet", Palette::violet()},
        {"orange", Palette::orange()}, {"red", Palette::red()},   {"yellow", Palette::yellow()},
    };
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QColor window = paletteFor(appearance).color(QPalette::Window);
        // On the window, and on a card (the primary colour at 4.5 % over it).
        const std::vector<QColor> grounds{window, over(scaledAlpha(primaryColor(appearance), 0.045), window)};
        for (const Kind& kind : kinds) {
            for (const auto& [tintName, tint] : tints) {
                for (const QColor& ground : grounds) {
                    SCOPED_TRACE(std::string(kind.name) + " in " + tintName + ", " +
                                 (appearance == Appearance::light ? "light" : "dark") + " on " +
                                 ground.name().toStdString());
                    const std::unique_ptr<QWidget> widget = kind.make(tint);
                    widget->setPalette(paletteFor(appearance));
                    const Measured seen = measure(*widget, ground);
                    EXPECT_GE(seen.contrast, minimumTextContrast) << "text " << seen.ink.name().toStdString()
                                                                  << " on " << seen.fill.name().toStdString();
                    EXPECT_LT(hueDistance(seen.ink, tint), 4) << "the text left its pill's colour";
                }
            }
        }
    }
}

// A process row's limit badge, blue while in force and grey while its app is in front.
TEST(LabelContrast, ALimitBadgeReadsInBothAppearances) {
    ActiveLimit limit;
    limit.id = ActiveLimit::manualId(10);
    limit.name = "editor";
    limit.spec = ThrottleSpec{ThrottleKind::power, 50, 1500, true};
    limit.roots = {10};
    for (const bool lifted : {false, true}) {
        limit.lifted = lifted;
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            SCOPED_TRACE(std::string(lifted ? "lifted" : "in force") + ", " +
                         (appearance == Appearance::light ? "light" : "dark"));
            LimitBadge badge;
            badge.setPalette(paletteFor(appearance));
            badge.setLimit(limit);
            const Measured seen = measure(badge, paletteFor(appearance).color(QPalette::Window));
            EXPECT_GE(seen.contrast, minimumTextContrast)
                << "text " << seen.ink.name().toStdString() << " on " << seen.fill.name().toStdString();
        }
    }
}

// A tint that reads already is drawn as it is; one that does not is only darkened on a
// light appearance, lightened on a dark one, in its own hue.
TEST(LabelContrast, ATintIsMovedOnlyWhereItMustBeAndInItsOwnHue) {
    const QColor navy = srgb(0.1, 0.15, 0.45);
    EXPECT_EQ(readableTint(navy, 0.13, Appearance::light), navy);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QColor moved = readableTint(Palette::blue(), 0.13, appearance);
        const bool darker = relativeLuminance(moved) < relativeLuminance(Palette::blue());
        EXPECT_EQ(darker, appearance == Appearance::light);
        EXPECT_LT(hueDistance(moved, Palette::blue()), 1);
    }
}

}  // namespace
}  // namespace halvex
