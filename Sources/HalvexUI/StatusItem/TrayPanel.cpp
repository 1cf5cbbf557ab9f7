/*
 * Finds the panel colour next to a tray icon by grabbing the icon's rectangle, slightly widened to
 * both sides, and taking the most frequent colour outside the icon. `sample` works in screen
 * coordinates, converts the icon's place to the grab's pixels and leaves the counting to
 * `colorBeside`. Where there is nothing to read, the result is empty rather than a guessed colour.
 */
#include "HalvexUI/StatusItem/TrayPanel.h"

#include <QGuiApplication>
#include <QHash>
#include <QPixmap>
#include <QScreen>

namespace halvex {
namespace {

/// How far beside the icon the panel is read: neighbouring icons start further off.
constexpr int strip = 2;

}  // namespace

std::optional<QColor> TrayPanel::colorBeside(const QImage& grab, const QRect& icon) {
    const QImage image = grab.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    const int top = std::max(icon.top(), 0), bottom = std::min(icon.bottom(), image.height() - 1);
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (x >= icon.left() && x <= icon.right()) continue;
            ++counts[image.pixel(x, y)];
        }
    }
    if (counts.isEmpty()) return std::nullopt;
    auto best = counts.cbegin();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > best.value()) best = it;
    }
    return QColor::fromRgb(best.key());
}

std::optional<QColor> TrayPanel::sample(const QRect& icon) {
    // Only X11 lets a program read what lies on the screen.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !icon.isValid()) return std::nullopt;
    QScreen* screen = QGuiApplication::screenAt(icon.center());
    if (!screen) return std::nullopt;
    const QRect area = icon.adjusted(-strip, 0, strip, 0).intersected(screen->geometry());
    if (area.isEmpty()) return std::nullopt;
    // The grab takes its position relative to the screen, not to the whole desktop.
    const QPoint origin = area.topLeft() - screen->geometry().topLeft();
    const QImage grab = screen->grabWindow(0, origin.x(), origin.y(), area.width(), area.height()).toImage();
    if (grab.isNull()) return std::nullopt;
    // The grab is in device pixels.
    const double ratio = grab.width() / static_cast<double>(area.width());
    // An icon 24 wide with 2 added on each side gives an area of 28; at ratio 2 the grab is 56
    // wide and the icon covers 48 from x = 4.
    const QRect inner(QPoint(static_cast<int>((icon.left() - area.left()) * ratio), 0),
                      QSize(static_cast<int>(icon.width() * ratio), grab.height()));
    return colorBeside(grab, inner);
}

}  // namespace halvex
