#pragma once

#include <QObject>

class QGraphicsOpacityEffect;
class QSequentialAnimationGroup;
class QWidget;

namespace halvex {

/// Makes a group of placeholder rows pulse between full and 45 % opacity,
/// easing in and out over 0.8 s each way, for as long as it is on screen.
class Shimmer final : public QObject {
    Q_OBJECT

public:
    /// Applies the pulse to `target`; the shimmer is owned by it.
    static Shimmer* apply(QWidget* target);

    bool running() const;
    double opacity() const;

    static constexpr double dimmedOpacity = 0.45;
    static constexpr int halfPeriodMs = 800;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Shimmer(QWidget* target);

    QGraphicsOpacityEffect* effect_;
    QSequentialAnimationGroup* animation_;
};

}  // namespace halvex
