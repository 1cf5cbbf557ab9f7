#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

#include "HalvexUI/Drawing/AdaptiveColor.h"

namespace halvex {

/// A connecting line of the power-flow diagram. While power flows it is a
/// dashed line whose dashes travel 14 points a second (right to left when
/// reversed), redrawn only while on screen, only in the strip the line lies in,
/// and only as often as the dashes move by a pixel; otherwise a faint still line
/// that costs no redraws. Every moving line of the application steps on one timer,
/// so that lines moving side by side are redrawn in one repaint of their window.
class FlowLine final : public QWidget {
    Q_OBJECT

public:
    /// `now` gives the time in seconds (any fixed origin); the wall clock by default.
    explicit FlowLine(QWidget* parent = nullptr, std::function<double()> now = {});

    /// `color` is resolved in the appearance the line is drawn in.
    void setLine(bool active, bool reversed, const AdaptiveColor& color);
    bool active() const { return active_; }
    bool reversed() const { return reversed_; }
    /// The moving line's colour as drawn now.
    QColor color() const { return color_.in(*this); }
    ~FlowLine() override;

    /// Whether the line is being redrawn on a timer now.
    bool animating() const;

    /// The dash phase in points at time `t`, kept within one dash period.
    static double dashPhase(double t, bool reversed);

    /// Time for the dashes to move one device pixel at `devicePixelRatio`.
    static int frameIntervalMs(double devicePixelRatio);
    /// The strip at the top of the widget that the line is drawn in.
    QRect lineStrip() const;

    QSize sizeHint() const override { return QSize(40, 34); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateTimer();

    std::function<double()> now_;
    bool active_ = false;
    bool reversed_ = false;
    AdaptiveColor color_;
};

}  // namespace halvex
