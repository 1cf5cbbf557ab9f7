#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "HalvexUI/Drawing/Appearance.h"

class QWidget;

namespace halvex {

class AppModel;
class NotificationCenter;
class PopoverView;

/// Pictures are drawn at two pixels per point.
inline constexpr double pictureRatio = 2.0;

/// Where pictures go; remembers the first failure.
class Pictures {
public:
    explicit Pictures(QDir dir) : dir_(std::move(dir)) {}
    void save(const QImage& image, const QString& name) {
        const QString path = dir_.filePath(name + QStringLiteral(".png"));
        if (!image.save(path)) {
            std::fprintf(stderr, "Could not write %s\n", qPrintable(path));
            ok_ = false;
            return;
        }
        std::printf("%s\n", qPrintable(path));
    }
    bool ok() const { return ok_; }

private:
    QDir dir_;
    bool ok_ = true;
};

/// Told of every widget just before its picture is taken, as it is shown then; none unless
/// set. The tests measure through it what the pictures show.
std::function<void(QWidget&)>& pictureWatcher();
/// The picture of `widget` as it shows now; the watcher, if any, is told of it first.
QImage pictureOf(QWidget& widget);

inline QString appearanceName(Appearance appearance) {
    return appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

/// A sub-pane as the dashboard shows it: 320 wide, inset 12, the header over the screen.
QWidget* subPaneFrame(const QString& title, QWidget* screen);

/// The dashboard over `model` as the pictures show it, shown in `appearance`: its routes
/// switch at once and the system's health figures are fixed.
std::unique_ptr<PopoverView> picturedPopover(AppModel& model, NotificationCenter& notifications,
                                             Appearance appearance);
/// Makes `view` as high as its whole column: the offscreen screen is shorter than a laptop's.
void showWholeColumn(PopoverView& view);

/// A part of the interface and what takes its pictures.
struct ScreenPart {
    const char* name;
    void (*take)(Pictures& pictures);
};
/// The parts of the interface, in the order the pictures are taken.
const std::vector<ScreenPart>& screenParts();
/// Every picture of the interface, part after part.
void allScreens(Pictures& pictures);

// The pictures of each part of the interface.
void menuBarScreens(Pictures& pictures);
void viewScreens(Pictures& pictures);
void controlScreens(Pictures& pictures);
void subPaneScreens(Pictures& pictures);
void dashboardScreens(Pictures& pictures);
void energyScreens(Pictures& pictures);
void onboardingScreens(Pictures& pictures);
void alertScreens(Pictures& pictures);
void settingsScreens(Pictures& pictures);
void analyticsScreens(Pictures& pictures);
void scheduleRulesAboutScreens(Pictures& pictures);
void focusScreens(Pictures& pictures);
void popoverFocusScreens(Pictures& pictures);

}  // namespace halvex
