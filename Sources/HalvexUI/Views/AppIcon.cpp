/*
 * Draws a running application's themed icon, or a fallback symbol when there is none. Each paint
 * looks the process up, turns its icon name into a theme icon and hands that to a static routine
 * that can draw into any painter; no icon is kept in between.
 */
#include "HalvexUI/Views/AppIcon.h"

#include <QPainter>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {

// Keeps a reference to the applications, which must outlive the widget.
AppIcon::AppIcon(QString name, Pid pid, const RunningApplications& applications, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), pid_(pid), applications_(applications) {
    setFixedSize(16, 16);
}

void AppIcon::setApplication(const QString& name, Pid pid) {
    name_ = name;
    // The name is never drawn, so a new name alone needs no repaint.
    if (pid == pid_) return;
    pid_ = pid;
    update();
}

QIcon AppIcon::themedIcon(const std::string& iconName) {
    if (iconName.empty()) return {};
    // Only a theme name is looked up; a path or anything else outside the theme is not read.
    if (iconName.find('/') != std::string::npos) return {};
    return QIcon::fromTheme(QString::fromStdString(iconName));
}

QIcon AppIcon::iconOf(const RunningApplications& applications, Pid pid) {
    const auto application = applications.application(pid);
    if (!application) return {};
    return themedIcon(application->iconName);
}

void AppIcon::paint(QPainter& painter, const QRectF& frame, const QIcon& icon, const QColor& secondary) {
    if (!icon.isNull()) {
        const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // Asks for device pixels, rounded up, to stay sharp on scaled screens: 16 at a ratio of
        // 1.5 asks for 24.
        const QSize pixels(static_cast<int>(std::ceil(frame.width() * ratio)),
                           static_cast<int>(std::ceil(frame.height() * ratio)));
        const QPixmap pixmap = icon.pixmap(pixels);
        // An icon that is not null can still yield no pixmap; the symbol below is then drawn.
        if (!pixmap.isNull()) {
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(frame, pixmap, QRectF(pixmap.rect()));
            painter.restore();
            return;
        }
    }
    drawSymbolFitted(painter, fallbackSymbol, frame.adjusted(2, 2, -2, -2), secondary);
}

void AppIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(0, 0, 16, 16), iconOf(applications_, pid_), secondaryColor(appearanceOf(*this)));
}

}  // namespace halvex
