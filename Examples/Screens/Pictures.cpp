/*
 * Runs the picture functions of the parts in table order and turns a widget into an image, after
 * showing it to an optional watcher.
 */
#include "Examples/Screens/Pictures.h"

#include <QPixmap>
#include <QWidget>

namespace halvex {

std::function<void(QWidget&)>& pictureWatcher() {
    // One function object for the whole process, returned by reference: assigning to the result
    // sets the watcher.
    static std::function<void(QWidget&)> watcher;
    return watcher;
}

const std::vector<ScreenPart>& screenParts() {
    static const std::vector<ScreenPart> parts{
        {"menuBar", menuBarScreens},
        {"views", viewScreens},
        {"controls", controlScreens},
        {"subPanes", subPaneScreens},
        {"dashboard", dashboardScreens},
        {"energy", energyScreens},
        {"onboarding", onboardingScreens},
        {"alerts", alertScreens},
        {"settings", settingsScreens},
        {"analytics", analyticsScreens},
        {"scheduleRulesAbout", scheduleRulesAboutScreens},
        {"focus", focusScreens},
        {"popoverFocus", popoverFocusScreens},
    };
    return parts;
}

void allScreens(Pictures& pictures) {
    for (const ScreenPart& part : screenParts()) part.take(pictures);
}

QImage pictureOf(QWidget& widget) {
    // Calling an empty std::function throws, hence the test first.
    if (pictureWatcher()) pictureWatcher()(widget);
    return widget.grab().toImage();
}

}  // namespace halvex
