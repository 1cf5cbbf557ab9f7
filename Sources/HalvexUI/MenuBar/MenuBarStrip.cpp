/*
 * Shows a status-item image centred on a rounded strip. The static paint routine does all the
 * drawing from its arguments, so other widgets can use it without creating a strip; the widget
 * itself only stores the content and passes it on with its own appearance and pixel ratio.
 */
#include "HalvexUI/MenuBar/MenuBarStrip.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/MenuBar/MenuBarLayout.h"
#include "HalvexUI/MenuBar/MenuBarRenderer.h"

namespace halvex {

MenuBarStrip::MenuBarStrip(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(height);
}

void MenuBarStrip::setContent(const MenuBarConfig& config, const MenuBarReading& reading) {
    // Equal content returns early, sparing a layout pass and a repaint.
    if (config == config_ && reading == reading_) return;
    config_ = config;
    reading_ = reading;
    // The size hint depends on the content, so the parent layout has to be told as well as the
    // painter.
    updateGeometry();
    update();
}

QColor MenuBarStrip::foreground(Appearance appearance) {
    return appearance == Appearance::dark ? grey(1.0, 0.88) : grey(0.0, 0.85);
}

QColor MenuBarStrip::background(Appearance appearance) {
    return appearance == Appearance::dark ? grey(0.17) : grey(0.9);
}

void MenuBarStrip::paint(QPainter& painter, const QRectF& frame, const MenuBarConfig& config,
                         const MenuBarReading& reading, Appearance appearance, double devicePixelRatio) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath strip;
    strip.addRoundedRect(frame, 6, 6);
    painter.fillPath(strip, background(appearance));
    const QImage image = MenuBarRenderer::image(config, reading, foreground(appearance), devicePixelRatio);
    // Size in points, not pixels: centring by pixels would misplace the image at ratios other than
    // 1.
    const QSizeF size = image.deviceIndependentSize();
    // Whole points, so the image is never resampled.
    const QPointF origin(frame.left() + std::floor((frame.width() - size.width()) / 2),
                         frame.top() + std::floor((frame.height() - size.height()) / 2));
    painter.drawImage(origin, image);
    painter.restore();
}

QSize MenuBarStrip::sizeHint() const {
    const QSizeF image = MenuBarLayout::of(config_, reading_).imageSize();
    // The image width is already whole, so the cast loses nothing; 16 adds 8 points on each side.
    return QSize(static_cast<int>(image.width()) + 16, height);
}

QSize MenuBarStrip::minimumSizeHint() const {
    return QSize(10, height);
}

void MenuBarStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), config_, reading_, appearanceOf(*this), devicePixelRatioF());
}

}  // namespace halvex
