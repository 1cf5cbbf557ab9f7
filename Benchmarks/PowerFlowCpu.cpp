// The power-flow diagram's own CPU cost: both lines moving, offscreen, for a
// while shown and then for as long hidden. Prints the share of one core each
// phase took; the goal is under 3 % shown and nothing hidden.
//
//   bench-PowerFlowCpu [seconds per phase, default 20]

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "CoreShare.h"
#include "HalvexCore/Battery/BatterySnapshot.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Views/PowerFlowView.h"

using halvex::bench::coreShare;

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: %s [seconds per phase]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    halvex::SystemFont::useAsApplicationFont();

    halvex::BatterySnapshot snapshot;
    snapshot.isPluggedIn = true;
    snapshot.systemInputWatts = 30;
    snapshot.batteryPowerWatts = 12.5;
    snapshot.systemPowerWatts = 17.5;
    halvex::PowerFlowView view;
    view.resize(320, 70);
    view.setSnapshot(snapshot, false);

    view.show();
    const double shown = coreShare(seconds);
    view.hide();
    const double hidden = coreShare(seconds);
    std::printf("power flow shown, both lines moving: %.2f %% of a core over %.0f s\n", shown, seconds);
    std::printf("power flow hidden:                   %.2f %% of a core over %.0f s\n", hidden, seconds);
    return 0;
}
