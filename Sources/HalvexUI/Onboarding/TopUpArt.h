#pragma once

#include "HalvexUI/Onboarding/ArtClock.h"
#include "HalvexUI/Onboarding/BatteryArt.h"

class QTimer;

namespace halvex {

/// The actions page's illustration: the battery held at the limit, topping up to
/// 100 % and coming back, round and round while on screen. The loop runs from the
/// clock and wakes only at its changes; the battery eases between levels by itself.
/// Without `animate` it is a still picture of charging to 100 %.
class TopUpArt final : public BatteryArt {
    Q_OBJECT

public:
    TopUpArt(int limit, bool animate, ArtClock clock, QWidget* parent = nullptr);

    int level() const { return level_; }
    bool charging() const { return charging_; }
    /// Whether the loop is waiting for its next change.
    bool looping() const;
    /// Brings the loop up to the clock's time and waits for its next change (its timer calls it).
    void advance();

    static QString captionText(bool charging, int limit);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void apply();

    int limit_;
    bool animate_;
    ArtClock clock_;
    QTimer* timer_;
    double startedAt_ = 0;
    int level_;
    bool charging_;
};

}  // namespace halvex
