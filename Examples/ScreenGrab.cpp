// Writes a picture of the whole X screen (DISPLAY) to a PNG file: what a user of
// that display sees, the tray and any open windows included.
//
//   example-ScreenGrab OUT.png [X Y WIDTH HEIGHT SCALE]
//
// With a rectangle, only that part of the screen, enlarged SCALE times.
//
// Exit 1 without a display or when the picture cannot be written.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 7) {
        std::fprintf(stderr, "usage: example-ScreenGrab OUT.png [X Y WIDTH HEIGHT SCALE]\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "no screen\n");
        return 1;
    }
    QPixmap picture = screen->grabWindow(0);
    if (argc == 7) {
        const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), width = std::atoi(argv[4]),
                  height = std::atoi(argv[5]), scale = std::max(1, std::atoi(argv[6]));
        picture = picture.copy(x, y, width, height).scaled(width * scale, height * scale);
    }
    if (!picture.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s\n", argv[1]);
    return 0;
}
