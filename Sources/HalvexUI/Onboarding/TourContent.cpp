// The four pages of the welcome tour: their texts, illustrations and rows.

#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Onboarding/LimitArt.h"
#include "HalvexUI/Onboarding/MenuBarArt.h"
#include "HalvexUI/Onboarding/OnboardingTour.h"
#include "HalvexUI/Onboarding/SailingArt.h"
#include "HalvexUI/Onboarding/TopUpArt.h"
#include "HalvexUI/Onboarding/TourPage.h"
#include "HalvexUI/Onboarding/TourRow.h"
#include "HalvexUI/Views/PresetBar.h"

namespace halvex {
namespace {

// All four pages pass this height, so the title starts at the same place on each and does not jump
// between pages.
constexpr double artHeight = 240;
// Used both to measure the note's height and to fix its width. If the two differed, the lines
// would wrap differently from how they were measured.
constexpr int limitNoteWidth = 440;

// An enabled limit is passed on as a number and a disabled one as no value at all, so 100 still
// means a limit that was really set.
std::optional<int> shownLimit(const OnboardingTour::Input& input) {
    return input.limitEnabled ? std::optional<int>(input.limit) : std::nullopt;
}

/// The system's grey, for the row that has no colour of its own.
QColor systemGray() {
    return srgb(0.56, 0.56, 0.58);
}

// Used when the page is built and when it is refreshed, so the bar reads the input in the same way
// both times.
PresetBar::State presetState(const OnboardingTour::Input& input) {
    return {input.presets, shownLimit(input), input.minimumLimit, true};
}

}  // namespace

QString OnboardingTour::limitNote(int minimumLimit) {
    QString note = QStringLiteral(
        "To change it later: click the menu bar battery, open Charge limit, then drag the slider or pick a "
        "preset. Pick 100% to charge normally.");
    // A lowest limit above 20 is taken to mean that the helper is not there yet: 80 adds this
    // sentence, 20 leaves it out.
    if (minimumLimit > 20)
        note += QStringLiteral(" Limits under 80% need the helper, which the next step installs.");
    return note;
}

// Rounds to whole degrees for display only: 35.4 reads "Pause above 35°C", while the threshold
// itself is untouched.
QString OnboardingTour::heatTitle(double celsius) {
    return QString::asprintf("Pause above %.0f°C", celsius);
}

// Builds a new page from the current input_ on each call. The page has no parent yet, so the
// caller must take ownership; the page in turn owns its art and rows. Only the first two pages
// store pointers to their widgets, which refreshPage() updates in place. Those pointers are good
// only as long as the page they belong to.
TourPage* OnboardingTour::content(Page page) {
    switch (page) {
        case Page::menuBar: {
            menuBarArt_ = new MenuBarArt({input_.percentage, shownLimit(input_), input_.charging});
            return new TourPage(
                QStringLiteral("Open it from the menu bar"),
                QStringLiteral(
                    "There is no Dock icon. Look for the battery at the top right of your screen."),
                artHeight, menuBarArt_,
                tourRows({
                    {QStringLiteral("cursorarrow.click"), Palette::blue(),
                     QStringLiteral("Click the battery"),
                     QStringLiteral("Opens the dashboard. Every step in this tour starts there.")},
                    {QStringLiteral("contextualmenu.and.cursorarrow"), Palette::violet(),
                     QStringLiteral("Right-click it"),
                     QStringLiteral("A quick menu to change the limit, charge to 100% or open Settings.")},
                    {QStringLiteral("ellipsis"), systemGray(), QStringLiteral("Click ⋯ in the dashboard"),
                     QStringLiteral("Settings, checking for updates and Quit are in that menu.")},
                }));
        }
        case Page::limit: {
            limitArt_ = new LimitArt({input_.percentage, shownLimit(input_), input_.charging},
                                     motion_ ? 0 : input_.percentage);
            // Created without a parent: the layout moves the bar and the note into this block, and
            // TourPage then takes over the block.
            auto* block = new QWidget;
            auto* column = new QVBoxLayout(block);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(12);
            presetBar_ = new PresetBar(actions_.setLimit);
            presetBar_->setFixedWidth(400);
            presetBar_->setState(presetState(input_));
            column->addWidget(presetBar_, 0, Qt::AlignHCenter);
            limitNote_ = wrappingLabel(limitNote(input_.minimumLimit), SystemFont::font(12), true,
                                       Qt::AlignHCenter, limitNoteWidth);
            limitNote_->setFixedWidth(limitNoteWidth);
            column->addWidget(limitNote_, 0, Qt::AlignHCenter);
            return new TourPage(
                QStringLiteral("Set your charge limit"),
                QStringLiteral("Pick where charging should stop. The line on the battery marks it. "
                               "80% is a good everyday level."),
                artHeight, limitArt_, block);
        }
        case Page::actions: {
            // A limit of 100 would leave the top-up picture with nothing to climb, so 80 stands in
            // for it; 90 stays 90. The limit is used here even when it is switched off.
            const int held = input_.limit >= 100 ? 80 : input_.limit;
            return new TourPage(
                QStringLiteral("Full charge, discharge or calibrate"),
                QStringLiteral("In the dashboard, open Actions and click Start next to one."), artHeight,
                new TopUpArt(held, motion_, clock_),
                tourRows({
                    {QStringLiteral("arrow.up.to.line"), Palette::green(),
                     QStringLiteral("Full charge, before a trip"),
                     QStringLiteral("Pick how long to hold 100%. Your limit returns afterwards.")},
                    {QStringLiteral("arrow.down.to.line"), Palette::orange(),
                     QStringLiteral("Discharge, if the charge is too high"),
                     QStringLiteral(
                         "Pick a target. The Mac runs from its battery while plugged in until it gets "
                         "there.")},
                    {QStringLiteral("arrow.triangle.2.circlepath"), Palette::violet(),
                     QStringLiteral("Calibrate, if the percentage seems off"),
                     QStringLiteral(
                         "Leave the charger connected for a few hours. To end any of these early, click "
                         "Stop in the dashboard.")},
                }));
        }
        case Page::pluggedIn: {
            SailingChart::Input chart;
            chart.upper = input_.limit;
            // Keeps the lower level at least one point under the upper. With a limit of 80, a
            // lower limit of 75 stays 75; with a limit of 60 it becomes 59.
            chart.lower = std::min(input_.limit - 1, input_.lowerLimit);
            chart.animate = motion_;
            return new TourPage(
                QStringLiteral("If your Mac stays plugged in"),
                QStringLiteral("Open the dashboard, choose Charge limit, and switch these on."), artHeight,
                new SailingArt(chart, clock_),
                tourRows({
                    {QStringLiteral("arrow.down.right"), Palette::blue(), QStringLiteral("Drift"),
                     QStringLiteral("Switch it on, then drag the handle to where charging should resume. The "
                                    "battery rests between the two levels.")},
                    {QStringLiteral("thermometer.medium"), Palette::orange(), heatTitle(input_.heatThreshold),
                     QStringLiteral("Switch it on and charging waits while the battery is hot. Change the "
                                    "temperature in Settings > Heat Pause.")},
                }));
        }
    }
    // Reached only by a value outside the enum. Leaving out a default case lets the compiler point
    // out a page added without content.
    return nullptr;
}

// Call it once input_ holds the new values, with the earlier ones in before. The page for page_
// must already have been built by content(), because the stored pointers are used without a check.
void OnboardingTour::refreshPage(const Input& before) {
    switch (page_) {
        case Page::menuBar:
            menuBarArt_->setInput({input_.percentage, shownLimit(input_), input_.charging});
            return;
        case Page::limit:
            // Updated in place, so the preset bar the user may be working with is not swapped for
            // a new one.
            limitArt_->setInput({input_.percentage, shownLimit(input_), input_.charging});
            presetBar_->setState(presetState(input_));
            // The text has to be set first, because the height below is measured from it.
            limitNote_->setText(limitNote(input_.minimumLimit));
            // The helper's sentence comes and goes with the lowest limit: keep every line.
            limitNote_->setMinimumHeight(limitNote_->heightForWidth(limitNoteWidth));
            return;
        case Page::actions:
            // TopUpArt takes its limit only when constructed, so a new limit needs a new page.
            // Charge readings are not shown here, and rebuilding for them would restart the loop
            // each time.
            if (before.limit != input_.limit) replacePage();
            return;
        case Page::pluggedIn:
            // These are the input values content() reads for this page: both limits for the chart
            // and the threshold for a row's title. A further value used there must be compared
            // here too, or the page would go on showing the old one.
            if (before.limit != input_.limit || before.lowerLimit != input_.lowerLimit ||
                before.heatThreshold != input_.heatThreshold)
                replacePage();
            return;
    }
}

}  // namespace halvex
