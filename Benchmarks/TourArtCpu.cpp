// The welcome tour's CPU cost with a looping illustration on screen: the drift page
// (its chart redrawn from the clock) and the top-up page (its battery topping up and
// coming back), each open for a while, then the window hidden. Prints the share of one
// core the process used in each phase, from its own CPU time; the goal is under 2 %
// for an open page and nothing hidden.
//
//   bench-TourArtCpu [seconds per phase, default 30]

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "CoreShare.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Onboarding/OnboardingTour.h"
#include "Platform/Clock.h"

using halvex::bench::coreShare;

int main(int argc, char** argv) {
    const auto phase = halvex::bench::secondsPerPhase(argc, argv, 30.0);
    if (!phase) return 2;
    const double seconds = *phase;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    halvex::SystemFont::useAsApplicationFont();

    halvex::OnboardingTour::Input input;
    input.percentage = 64;
    input.charging = true;
    input.presets = {60, 70, 80, 90, 100};
    halvex::OnboardingTour tour(input, {}, true, false, halvex::artClock(halvex::SystemClock::shared()));
    tour.setPalette(halvex::paletteFor(halvex::Appearance::light));
    tour.setAutoFillBackground(true);
    tour.resize(640, 600);
    tour.show();

    tour.showPage(halvex::OnboardingTour::Page::pluggedIn);
    const double drift = coreShare(seconds);
    tour.showPage(halvex::OnboardingTour::Page::actions);
    const double topUp = coreShare(seconds);
    tour.hide();
    const double hidden = coreShare(seconds);
    std::printf("tour, drift page open (chart looping): %.2f %% of a core over %.0f s\n", drift, seconds);
    std::printf("tour, top-up page open (loop running): %.2f %% of a core over %.0f s\n", topUp, seconds);
    std::printf("tour hidden:                           %.2f %% of a core over %.0f s\n", hidden, seconds);
    return 0;
}
