#include "HalvexUI/Views/Shimmer.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace halvex {
namespace {

constexpr const char* pulsingProperty = "halvexPulsing";
/// Placeholders are faint, under a tenth of the ink: a finer step of their opacity
/// changes no pixel, and a frame that changes none is not drawn.
constexpr double opacityStep = 1.0 / 24;

}  // namespace

Shimmer* Shimmer::apply(QWidget* target) {
    return new Shimmer(target);
}

void Shimmer::markPulsing(QWidget* placeholder) {
    placeholder->setProperty(pulsingProperty, true);
}

double Shimmer::opacityFor(const QWidget* placeholder) {
    for (const QWidget* w = placeholder; w; w = w->parentWidget()) {
        if (const auto* shimmer = w->findChild<Shimmer*>(QString(), Qt::FindDirectChildrenOnly))
            return shimmer->opacity();
    }
    return 1.0;
}

double Shimmer::opacityAt(qint64 ms) {
    // Out and back, each way eased in and out along a half sine.
    const double phase = static_cast<double>(ms % (2 * halfPeriodMs)) / halfPeriodMs;
    const double way = phase <= 1 ? phase : 2 - phase;
    const double eased = (1 - std::cos(M_PI * way)) / 2;
    return 1.0 - (1.0 - dimmedOpacity) * eased;
}

Shimmer::Shimmer(QWidget* target) : QObject(target), target_(target), timer_(new QTimer(this)) {
    timer_->setInterval(frameIntervalMs);
    timer_->setTimerType(Qt::CoarseTimer);
    connect(timer_, &QTimer::timeout, this, &Shimmer::frame);
    target->installEventFilter(this);
    if (target->isVisible()) {
        clock_.start();
        timer_->start();
    }
}

bool Shimmer::running() const {
    return timer_->isActive();
}

void Shimmer::frame() {
    const double next = std::round(opacityAt(clock_.elapsed()) / opacityStep) * opacityStep;
    if (next == opacity_) return;
    opacity_ = next;
    repaintPlaceholders();
}

void Shimmer::repaintPlaceholders() {
    if (target_->property(pulsingProperty).toBool()) target_->update();
    for (QWidget* child : target_->findChildren<QWidget*>()) {
        if (child->property(pulsingProperty).toBool() && child->isVisible()) child->update();
    }
}

bool Shimmer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && !running()) {
        clock_.start();
        timer_->start();
    } else if (event->type() == QEvent::Hide) {
        // Off screen the pulse costs nothing; it starts over when shown again.
        timer_->stop();
        if (opacity_ != 1.0) {
            opacity_ = 1.0;
            repaintPlaceholders();
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace halvex
