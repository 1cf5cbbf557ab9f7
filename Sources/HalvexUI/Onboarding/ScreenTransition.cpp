/*
 * Plays a change of screen as an overlay that draws two pictures above the live host and deletes
 * itself at the end. slide and crossFade just describe a movement; play puts it on screen. The
 * animation runs evenly from 0 to 1, the movement's curve turns that share into progress_, and
 * paintEvent derives shift and opacity from it.
 */
#include "HalvexUI/Onboarding/ScreenTransition.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "HalvexUI/Onboarding/TourArtGeometry.h"

namespace halvex {
namespace {

constexpr double pageShift = 28;
constexpr double springResponse = 0.42, springDamping = 0.9;

double easeInOut(double share) {
    return QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(share);
}

}  // namespace

ScreenTransition::Motion ScreenTransition::slide(bool forward, bool motion) {
    Motion result;
    // Going forward, the old page leaves to the left and the new one enters from the right; going
    // back mirrors this.
    result.outShift = forward ? -pageShift : pageShift;
    result.inShift = forward ? pageShift : -pageShift;
    if (motion) {
        const double settle = springSettle(springResponse, springDamping);
        result.durationMs = static_cast<int>(std::ceil(settle * 1000));
        // The share is turned back into spring time: if the spring settles in 0.6 s, the animation
        // lasts 600 ms and share 0.5 asks for the spring at 0.3 s.
        result.curve = [settle](double share) {
            return springProgress(share * settle, springResponse, springDamping);
        };
    } else {
        result.durationMs = 150;
        result.curve = easeInOut;
    }
    return result;
}

ScreenTransition::Motion ScreenTransition::crossFade() {
    return Motion{0, 0, 250, easeInOut};
}

ScreenTransition* ScreenTransition::play(QWidget* host, const QPixmap& before, const QPixmap& after,
                                         Motion motion) {
    // The host owns the overlay as its parent. The returned pointer is good until the animation
    // finishes.
    return new ScreenTransition(host, before, after, std::move(motion));
}

ScreenTransition::ScreenTransition(QWidget* host, QPixmap before, QPixmap after, Motion motion)
    : QWidget(host),
      before_(std::move(before)),
      after_(std::move(after)),
      motion_(std::move(motion)),
      animation_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(host->rect());
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(motion_.durationMs);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double share = value.toDouble();
        progress_ = motion_.curve ? motion_.curve(share) : share;
        update();
    });
    connect(animation_, &QVariantAnimation::finished, this, &QObject::deleteLater);
    raise();
    show();
    animation_->start();
}

void ScreenTransition::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Covers the live screen underneath until the end.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const double p = std::clamp(progress_, 0.0, 1.0);
    // The spring may overshoot its end a little: the shift follows it, the fade does not.
    painter.setOpacity(1 - p);
    // Forward at progress 0.25, the old page sits at -7 with opacity 0.75 and the new one at 21
    // with 0.25.
    painter.drawPixmap(QPointF(motion_.outShift * progress_, 0), before_);
    painter.setOpacity(p);
    painter.drawPixmap(QPointF(motion_.inShift * (1 - progress_), 0), after_);
}

}  // namespace halvex
