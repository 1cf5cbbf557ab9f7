#pragma once

#include <QPixmap>
#include <QWidget>

#include "HalvexUI/Onboarding/ArtClock.h"
#include "HalvexUI/Onboarding/TourArtGeometry.h"
#include "HalvexUI/Views/AccessibleElement.h"

class QTimer;

namespace halvex {

/// The chart of the drift illustration: the two levels, the zigzag of drifting and
/// recharging, the captions of both levels and a dot that runs along the zigzag once
/// per loop. While it animates and is on screen it redraws only itself, at most 30
/// times a second; otherwise it stands at the fixed still phase and never redraws.
class SailingChart final : public QWidget {
    Q_OBJECT

public:
    struct Input {
        int upper = 80;
        int lower = 75;
        bool animate = true;
        int cycles = 3;
        double driftShare = 0.72;
        double loopSeconds = 9.0;
    };

    static constexpr QSize chartSize{380, 124};

    SailingChart(Input input, ArtClock clock, QWidget* parent = nullptr);

    const Input& input() const { return input_; }
    /// The phase drawn now: from the clock while animating, else the still phase.
    double phase() const;
    /// Whether a timer is redrawing the chart now.
    bool animating() const;
    /// Frames drawn so far.
    int frames() const { return frames_; }

    /// Draws the chart of `input` at `phase` into a `size` area at the origin.
    static void paint(QPainter& painter, QSizeF size, const Input& input, double phase, const QColor& primary,
                      const QColor& secondary);
    /// The chart without its dot.
    static void paintBackground(QPainter& painter, QSizeF size, const Input& input, const QColor& primary,
                                const QColor& secondary);
    /// The dot alone at `phase`.
    static void paintDot(QPainter& painter, QSizeF size, const Input& input, double phase,
                         const QColor& primary);

    QSize sizeHint() const override { return chartSize; }

    /// The area the dot covers at `phase`, with a point to spare for smoothing.
    QRectF dotArea(double phase) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateTimer();
    /// A frame: only where the dot was and where it is now is drawn again.
    void step();
    /// Everything but the dot, drawn once for the size, colours and pixel ratio.
    const QPixmap& background();

    Input input_;
    ArtClock clock_;
    QTimer* timer_;
    QPixmap background_;
    QRectF drawnDot_;
    int frames_ = 0;
};

/// The tour's drift illustration: the chart over its legend. One accessibility element.
class SailingArt final : public QWidget, public AccessibleElement {
    Q_OBJECT

public:
    SailingArt(SailingChart::Input input, ArtClock clock, QWidget* parent = nullptr);
    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }

    SailingChart& chart() const { return *chart_; }
    static QString accessibleText(int upper, int lower);

private:
    SailingChart* chart_;
};

}  // namespace halvex
