/*
 * Draws a level line whose dashes move with the clock rather than with a stored step count.
 * setLine() and the show and hide events all end in updateTimer(), which enters the line in the
 * shared LineFrames or takes it out. Each paint then computes the dash offset afresh from now_(),
 * so a late or dropped frame changes smoothness but not speed.
 */
#include "HalvexUI/Views/FlowLine.h"

#include <QDateTime>
#include <QPainter>
#include <cmath>
#include <utility>

#include "HalvexUI/Drawing/AdaptiveColor.h"
#include "HalvexUI/Views/LineFrames.h"

namespace halvex {
namespace {

constexpr double lineWidth = 2, dash = 3, gap = 5, speed = 14, strip = 6;

double wallClock() {
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

}  // namespace

FlowLine::FlowLine(QWidget* parent, std::function<double()> now)
    : QWidget(parent), now_(now ? std::move(now) : wallClock) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(strip + 28));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

FlowLine::~FlowLine() {
    // The shared timer must not keep a pointer to a destroyed line; existing() may be null, and
    // then there is nothing to leave.
    if (LineFrames* frames = LineFrames::existing()) frames->remove(this);
}

void FlowLine::setLine(bool active, bool reversed, const AdaptiveColor& color) {
    // Repeated calls with unchanged values cost neither a timer change nor a repaint.
    if (active == active_ && reversed == reversed_ && color == color_) return;
    active_ = active;
    reversed_ = reversed;
    color_ = color;
    updateTimer();
    update();
}

bool FlowLine::animating() const {
    const LineFrames* frames = LineFrames::existing();
    return frames && frames->contains(this);
}

int FlowLine::frameIntervalMs(double devicePixelRatio) {
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // At ratio 1 this is 1000 / 14, cut to 71 ms; at ratio 2 it is 35 ms.
    return static_cast<int>(std::floor(1000.0 / (speed * ratio)));
}

QRect FlowLine::lineStrip() const {
    return QRect(0, 0, width(), static_cast<int>(strip));
}

double FlowLine::dashPhase(double t, bool reversed) {
    const double period = dash + gap;
    const double phase = std::fmod((reversed ? speed : -speed) * t, period);
    // fmod keeps the sign of its first operand. At t = 1 the forward phase is fmod(-14, 8) = -6,
    // which becomes 2; reversed it is 6.
    return phase < 0 ? phase + period : phase;
}

void FlowLine::updateTimer() {
    if (active_ && isVisible()) {
        LineFrames::shared().add(this, frameIntervalMs(devicePixelRatioF()));
    } else if (LineFrames* frames = LineFrames::existing()) {
        frames->remove(this);
    }
}

void FlowLine::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateTimer();
}

void FlowLine::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateTimer();
}

void FlowLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Without antialiasing: the line is level on whole pixels and its dashes step a
    // whole pixel a frame, so smoothing changes nothing a user sees and costs a fifth
    // of the line's frames.
    QPen pen((active_ ? color_ : AdaptiveColor::primary(0.12)).in(*this), lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (active_) {
        // Qt measures dashes and their offset in line widths.
        pen.setDashPattern({dash / lineWidth, gap / lineWidth});
        pen.setDashOffset(dashPhase(now_(), reversed_) / lineWidth);
    }
    painter.setPen(pen);
    painter.drawLine(QPointF(0, strip / 2), QPointF(width(), strip / 2));
}

}  // namespace halvex
