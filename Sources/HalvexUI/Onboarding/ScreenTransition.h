#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>

class QVariantAnimation;

namespace halvex {

/// A change of screen played over pictures, so the live screens never carry an
/// opacity effect: the old screen's picture moves out and fades while the new one's
/// moves in and appears, then the overlay removes itself and the live new screen is
/// there. It covers its parent while it runs.
class ScreenTransition final : public QWidget {
    Q_OBJECT

public:
    struct Motion {
        /// Horizontal shift of the old picture at the end, and of the new one at the start.
        double outShift = 0;
        double inShift = 0;
        int durationMs = 250;
        /// Progress (0 to 1) at a share (0 to 1) of the duration.
        std::function<double(double)> curve;
    };

    /// Plays over `host` from `before` to `after` (pictures of `host`'s size).
    static ScreenTransition* play(QWidget* host, const QPixmap& before, const QPixmap& after, Motion motion);

    /// A page of the tour sliding by 28 points: forward moves in from the right.
    static Motion slide(bool forward, bool motion);
    /// The cross-fade between the tour and the checklist: 0.25 s, easing in and out.
    static Motion crossFade();

    double progress() const { return progress_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ScreenTransition(QWidget* host, QPixmap before, QPixmap after, Motion motion);

    QPixmap before_;
    QPixmap after_;
    Motion motion_;
    double progress_ = 0;
    QVariantAnimation* animation_;
};

}  // namespace halvex
