// Writes PNG pictures of what the interface draws, over scripted readings, to look
// at beside the description of each screen. Runs headless on Qt's offscreen platform.
//
//   example-Screens OUTDIR
//
// Pictures are drawn at two pixels per point. Exit 1 when OUTDIR cannot be made or
// a picture cannot be written.

#include <QApplication>
#include <QDir>
#include <cstdio>

#include "Examples/Screens/Pictures.h"
#include "HalvexUI/Views/HalvexStyle.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: example-Screens OUTDIR\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets are grabbed at two pixels per point, like the drawn images.
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    halvex::HalvexStyle::install();
    QDir dir;
    if (!dir.mkpath(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "Could not make the folder %s\n", argv[1]);
        return 1;
    }
    halvex::Pictures pictures{QDir(QString::fromLocal8Bit(argv[1]))};
    halvex::allScreens(pictures);
    return pictures.ok() ? 0 : 1;
}
