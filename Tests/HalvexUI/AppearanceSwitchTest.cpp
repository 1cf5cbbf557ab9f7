// Switching from light to dark while the application runs: what was built and drawn in
// light is drawn in the dark colours afterwards, each colour taken when it is painted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>

#include "EventLoopWait.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Energy/ActionPill.h"
#include "HalvexUI/Energy/Dot.h"
#include "HalvexUI/Energy/EnergySummaryCard.h"
#include "HalvexUI/Energy/ProcessDetails.h"
#include "HalvexUI/Popover/HomeTitleBar.h"
#include "HalvexUI/Settings/AboutPane.h"
#include "HalvexUI/Views/AlertLook.h"
#include "HalvexUI/Views/Chip.h"
#include "PaneOnModel.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Qt/QtAlertPresenter.h"
#include "Support/App/ScriptedUpdater.h"

namespace halvex::test {
namespace {

/// The application's palette, as the desktop's appearance sets it, for the test's length.
class ApplicationAppearance {
public:
    ApplicationAppearance() : before_(QApplication::palette()) {}
    ~ApplicationAppearance() { QApplication::setPalette(before_); }
    ApplicationAppearance(const ApplicationAppearance&) = delete;
    ApplicationAppearance& operator=(const ApplicationAppearance&) = delete;

    void set(Appearance appearance) {
        QApplication::setPalette(paletteFor(appearance));
        processPostedEvents();
    }

private:
    QPalette before_;
};

/// What the ink in `area` is drawn on: the colour at its top left corner, which every case
/// leaves blank.
QColor backgroundOf(const QImage& image, const QRect& area) {
    return image.pixelColor(area.topLeft());
}

/// How far the strongest ink in `area` stands out from what it is drawn on.
double inkContrast(const QImage& image, const QRect& area) {
    const QColor background = backgroundOf(image, area);
    double strongest = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            strongest = std::max(strongest, contrastRatio(image.pixelColor(x, y), background));
    }
    return strongest;
}

/// What a case shows: its picture as it is drawn now, and where in it the ink to judge lies.
struct Shown {
    std::function<QImage()> picture;
    std::function<QRect()> area;
};

/// The area of `widget` in a picture of `window`.
QRect areaIn(const QWidget& widget, const QWidget& window) {
    return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
}

class AppearanceSwitch : public PaneOnModel {
protected:
    ApplicationAppearance appearance;
    ScriptedUpdater scripted;
    NotificationCenter notifications{mainQueue};
};

TEST_F(AppearanceSwitch, WhatWasBuiltInLightIsDrawnInTheDarkColours) {
    const struct {
        const char* name;
        /// Builds the case in the layout of `host`, a window that takes the application's palette.
        std::function<Shown(QWidget& host)> build;
    } cases[] = {
        {"the About pane's \"Checking for updates…\"",
         [&](QWidget& host) {
             scripted.isChecking.set(true);
             auto* pane = new AboutPane(model(), scripted, notifications, [] { return true; });
             host.layout()->addWidget(pane);
             return Shown{[&host] { return host.grab().toImage(); },
                          [pane, &host] { return areaIn(pane->headline(), host); }};
         }},
        {"the alert's brand mark",
         [&](QWidget&) {
             auto alerts = std::make_shared<QtAlertPresenter>(alertLook());
             alerts->present(Alert{"Allow Halvex in the background", "", {"OK"}, ""}, {});
             // The icon on the box's own background; the outline runs along the shield's top edge.
             return Shown{[alerts] {
                              const QMessageBox& box = *alerts->openBoxes().front();
                              const QPixmap icon = box.iconPixmap();
                              QImage shown(icon.size(), QImage::Format_RGB32);
                              shown.fill(box.palette().color(QPalette::Window));
                              QPainter(&shown).drawPixmap(0, 0, icon);
                              return shown;
                          },
                          [] { return QRect(0, 0, 64, 8); }};
         }},
        {"the title bar's chip in the secondary colour",
         [&](QWidget& host) {
             auto* bar = new HomeTitleBar({});
             bar->setChip(HomeStatus::Chip{QStringLiteral("Limit off"), QString(), false});
             host.layout()->addWidget(bar);
             return Shown{[&host] { return host.grab().toImage(); },
                          [bar, &host] { return areaIn(*bar->chip(), host); }};
         }},
        {"the energy card's dot before the first sample",
         [&](QWidget& host) {
             auto* card = new EnergySummaryCard;
             card->setSummary(EnergySummary::make({}), false);
             host.layout()->addWidget(card);
             return Shown{[&host] { return host.grab().toImage(); },
                          [card, &host] { return areaIn(card->liveDot(), host).adjusted(-4, -4, 4, 4); }};
         }},
        {"a process's copy pill",
         [&](QWidget& host) {
             auto* details = new ProcessDetails;
             details->setInput(ProcessDetails::Input{});
             host.layout()->addWidget(details);
             return Shown{[&host] { return host.grab().toImage(); },
                          [details, &host] { return areaIn(*details->copyButton(), host); }};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        appearance.set(Appearance::light);
        QWidget host;
        host.setFixedWidth(640);
        new QVBoxLayout(&host);
        const Shown shown = c.build(host);
        host.show();
        sync();
        const QImage light = shown.picture();
        EXPECT_GT(relativeLuminance(backgroundOf(light, shown.area())), 0.5) << "drawn in light first";

        appearance.set(Appearance::dark);
        sync();
        const QImage dark = shown.picture();
        ASSERT_LT(relativeLuminance(backgroundOf(dark, shown.area())), 0.1) << "the switch reached it";
        // Light ink on the dark background, as legible as in light: not the light appearance's dark ink.
        EXPECT_GE(inkContrast(dark, shown.area()), 3.0);
    }
}

}  // namespace
}  // namespace halvex::test
