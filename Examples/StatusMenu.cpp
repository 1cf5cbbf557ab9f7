// Writes PNG pictures of the status item's right-click menu in a few states, with
// its charge-limit submenu, to look at. Runs headless on Qt's offscreen platform.
//
//   example-StatusMenu OUTDIR
//
// Exit 1 when OUTDIR cannot be made or a picture cannot be written.

#include "HalvexUI/StatusItem/StatusMenu.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "Halvex/MenuBar/StatusMenuModel.h"
#include "HalvexUI/Views/HalvexStyle.h"

namespace {

using halvex::StatusMenuState;

// Grabs the widget at its preferred size and writes it as a PNG under `dir`. The path goes to
// standard output on success and to standard error on failure.
bool save(QWidget& widget, const QDir& dir, const QString& name) {
    // The menus are never shown, so nothing else has sized them before the grab.
    widget.adjustSize();
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when constructed; a platform already
    // set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    halvex::HalvexStyle::install();
    // QApplication has taken out the options it knows, so the count covers what is left. argv[1]
    // is read only once the count is right.
    if (argc != 2 || !QDir().mkpath(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "usage: example-StatusMenu OUTDIR\n");
        return 1;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));

    StatusMenuState idle{.limitEnabled = true,
                         .upperLimit = 80,
                         .mode = halvex::EngineMode::Kind::normal,
                         .helperAvailable = true,
                         .helperState = halvex::HelperState::Kind::connected,
                         .lowPowerMode = true,
                         .hasCompletedOnboarding = true};
    StatusMenuState discharging = idle;
    discharging.mode = halvex::EngineMode::Kind::discharging;
    // The limit is switched off, but the upper limit of 80 copied from `idle` stays in the state.
    StatusMenuState firstRun = idle;
    firstRun.helperAvailable = false;
    firstRun.helperState = halvex::HelperState::Kind::notInstalled;
    firstRun.hasCompletedOnboarding = false;
    firstRun.limitEnabled = false;

    const std::vector<std::pair<QString, StatusMenuState>> states{
        {QStringLiteral("menu-idle"), idle},
        {QStringLiteral("menu-discharging"), discharging},
        {QStringLiteral("menu-first-run"), firstRun},
    };
    bool ok = true;
    for (const auto& [name, state] : states) {
        // The menu is owned here and goes at the end of each round, after its submenu is saved;
        // nothing is clicked, so the callback is empty.
        std::unique_ptr<QMenu> menu(halvex::buildStatusMenu(halvex::statusMenuRows(state), [](auto, int) {}));
        // Calling save before `&& ok` keeps the later pictures coming after a failure.
        ok = save(*menu, dir, name) && ok;
        for (QAction* action : menu->actions()) {
            // The name is the same for any submenu of one menu (menu-idle-limit), so it suits a
            // menu with a single one.
            if (action->menu()) ok = save(*action->menu(), dir, name + QStringLiteral("-limit")) && ok;
        }
    }
    return ok ? 0 : 1;
}
