/*
 * Animates a widget's maximum height between hidden and its size hint. setOpen records the start
 * height and time and begins a chain of queued steps unless one is running; each step derives the
 * height from elapsed time, so a late frame jumps ahead instead of slowing the movement.
 */
#include "HalvexUI/Energy/RowExpansion.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/Dispatch/DispatchQueue.h"

namespace halvex {

RowExpansion::RowExpansion(QWidget& details, std::shared_ptr<DispatchQueue> queue)
    : details_(details), queue_(std::move(queue)), self_(std::make_shared<RowExpansion*>(this)) {
    details_.hide();
}

RowExpansion::~RowExpansion() {
    *self_ = nullptr;
}

// The step response of an underdamped spring that starts at rest; damping must stay below 1, as
// `damped` is a divisor. At 0.1 s it gives about 0.67.
double RowExpansion::progress(double seconds) {
    if (!(seconds > 0)) return 0;
    if (seconds >= duration) return 1;
    const double omega = 2 * std::numbers::pi / response;
    const double damped = omega * std::sqrt(1 - damping * damping);
    const double decay = std::exp(-damping * omega * seconds);
    return 1 - decay * (std::cos(damped * seconds) + damping * omega / damped * std::sin(damped * seconds));
}

void RowExpansion::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    // A reversal midway starts from the height reached so far, so nothing jumps.
    from_ = details_.isHidden() ? 0 : details_.height();
    start_ = queue_->clock()->uptime();
    if (open_) {
        details_.setMaximumHeight(int(from_));
        details_.show();
    }
    // A running chain reads the new start and target at its next step.
    if (!running_) {
        running_ = true;
        step();
    }
}

void RowExpansion::step() {
    const double elapsed = queue_->clock()->uptime() - start_;
    const double target = open_ ? details_.sizeHint().height() : 0;
    const double share = progress(elapsed);
    if (share >= 1) {
        running_ = false;
        // The cap is lifted so that content can grow later.
        details_.setMaximumHeight(QWIDGETSIZE_MAX);
        if (!open_) details_.hide();
        return;
    }
    const double height = std::max(0.0, from_ + (target - from_) * share);
    details_.setMaximumHeight(int(std::lround(height)));
    std::weak_ptr<RowExpansion*> weak = self_;
    queue_->asyncAfter(frame, [weak] {
        if (const auto self = weak.lock(); self && *self) (*self)->step();
    });
}

}  // namespace halvex
