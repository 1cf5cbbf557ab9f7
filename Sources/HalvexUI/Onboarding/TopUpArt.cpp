/*
 * Alternates a battery picture between its limit and 100% by asking TopUpLoop for the state at the
 * clock's current time. Showing the widget starts the loop and hiding it stops the timer. In
 * between, advance() arms a single-shot timer for the next change and reads the clock afresh on
 * waking, so late wake-ups never add up.
 */
#include "HalvexUI/Onboarding/TopUpArt.h"

#include <QTimer>
#include <cmath>

#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Onboarding/TourArtGeometry.h"

namespace halvex {

// Members initialise in declaration order, so animate_ tests the clock before clock_ moves it
// away. An empty clock gives the still picture, and clock_ is then never called.
TopUpArt::TopUpArt(int limit, bool animate, ArtClock clock, QWidget* parent)
    : BatteryArt(parent),
      limit_(limit),
      animate_(animate && clock),
      clock_(std::move(clock)),
      timer_(new QTimer(this)),
      level_(animate_ ? limit : 100),
      charging_(!animate_) {
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &TopUpArt::advance);
    apply();
}

bool TopUpArt::looping() const {
    return timer_->isActive();
}

QString TopUpArt::captionText(bool charging, int limit) {
    return charging ? QStringLiteral("Charging to 100%")
                    : QStringLiteral("Held at your %1% limit").arg(limit);
}

void TopUpArt::showEvent(QShowEvent* event) {
    BatteryArt::showEvent(event);
    if (!animate_) return;
    // Each time it comes on screen the loop starts over, held at the limit.
    startedAt_ = clock_();
    advance();
}

void TopUpArt::hideEvent(QHideEvent* event) {
    BatteryArt::hideEvent(event);
    timer_->stop();
}

void TopUpArt::advance() {
    if (!animate_ || !isVisible()) return;
    const double elapsed = clock_() - startedAt_;
    charging_ = TopUpLoop::chargingAt(elapsed);
    level_ = charging_ ? 100 : limit_;
    apply();
    const double wait = TopUpLoop::untilNextChange(elapsed);
    // Rounded up, because waking early would find the old state still showing. At elapsed 0 the
    // wait is 1.299999 s, which becomes 1300 ms.
    timer_->start(static_cast<int>(std::ceil(wait * 1000)));
}

void TopUpArt::apply() {
    glyph().setState({level_, limit_, charging_, false});
    caption().setRuns({{captionText(charging_, limit_), SystemFont::font(12.5, FontWeight::medium),
                        ArtCaption::Tone::secondary}});
}

}  // namespace halvex
