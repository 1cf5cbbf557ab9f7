#include "Examples/Screens/Pictures.h"

#include <QPixmap>
#include <QWidget>

namespace halvex {

std::function<void(QWidget&)>& pictureWatcher() {
    static std::function<void(QWidget&)> watcher;
    return watcher;
}

void allScreens(Pictures& pictures) {
    menuBarScreens(pictures);
    viewScreens(pictures);
    controlScreens(pictures);
    subPaneScreens(pictures);
    dashboardScreens(pictures);
    energyScreens(pictures);
    onboardingScreens(pictures);
    alertScreens(pictures);
    settingsScreens(pictures);
    analyticsScreens(pictures);
    scheduleRulesAboutScreens(pictures);
    focusScreens(pictures);
    popoverFocusScreens(pictures);
}

QImage pictureOf(QWidget& widget) {
    if (pictureWatcher()) pictureWatcher()(widget);
    return widget.grab().toImage();
}

}  // namespace halvex
