#pragma once

#include <QElapsedTimer>
#include <QObject>

class QTimer;
class QWidget;

namespace halvex {

/// Makes the placeholders inside a widget pulse between full and 45 % opacity,
/// easing in and out over 0.8 s each way, for as long as it is on screen. The
/// placeholders paint themselves at `opacityFor(this)`; each frame repaints only
/// them, a few times a second, never the whole widget.
class Shimmer final : public QObject {
    Q_OBJECT

public:
    /// Applies the pulse to the placeholders in `target` (itself included); the
    /// shimmer is owned by it.
    static Shimmer* apply(QWidget* target);
    /// Marks `placeholder` as one that pulses with the shimmer of a widget around it.
    static void markPulsing(QWidget* placeholder);
    /// The opacity `placeholder` paints at now: its shimmer's, or 1 without one.
    static double opacityFor(const QWidget* placeholder);

    bool running() const;
    double opacity() const { return opacity_; }

    /// The opacity `ms` into a pulse.
    static double opacityAt(qint64 ms);

    static constexpr double dimmedOpacity = 0.45;
    static constexpr int halfPeriodMs = 800;
    /// Placeholders are faint and the pulse slow: ten steps a second read as smooth.
    static constexpr int frameIntervalMs = 100;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Shimmer(QWidget* target);
    void frame();
    void repaintPlaceholders();

    QWidget* target_;
    QTimer* timer_;
    QElapsedTimer clock_;
    double opacity_ = 1.0;
};

}  // namespace halvex
