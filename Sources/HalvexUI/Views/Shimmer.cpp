#include "HalvexUI/Views/Shimmer.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QWidget>
#include <utility>

namespace halvex {

Shimmer* Shimmer::apply(QWidget* target) {
    return new Shimmer(target);
}

Shimmer::Shimmer(QWidget* target)
    : QObject(target),
      effect_(new QGraphicsOpacityEffect(target)),
      animation_(new QSequentialAnimationGroup(this)) {
    effect_->setOpacity(1.0);
    target->setGraphicsEffect(effect_);
    // One loop goes out and back, each way eased in and out, so the pulse reverses each time.
    for (const auto& [from, to] : {std::pair{1.0, dimmedOpacity}, std::pair{dimmedOpacity, 1.0}}) {
        auto* half = new QPropertyAnimation(effect_, "opacity", animation_);
        half->setDuration(halfPeriodMs);
        half->setStartValue(from);
        half->setEndValue(to);
        half->setEasingCurve(QEasingCurve::InOutSine);
        animation_->addAnimation(half);
    }
    animation_->setLoopCount(-1);
    target->installEventFilter(this);
    if (target->isVisible()) animation_->start();
}

bool Shimmer::running() const {
    return animation_->state() == QAbstractAnimation::Running;
}

double Shimmer::opacity() const {
    return effect_->opacity();
}

bool Shimmer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && !running()) {
        animation_->start();
    } else if (event->type() == QEvent::Hide) {
        // Off screen the pulse costs nothing; it starts over when shown again.
        animation_->stop();
        effect_->setOpacity(1.0);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace halvex
