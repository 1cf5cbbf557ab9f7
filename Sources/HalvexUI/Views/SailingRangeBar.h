#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "HalvexUI/Views/AccessibleAdjustable.h"

namespace halvex {

/// Edits the level at which charging resumes, below a fixed upper limit, and
/// labels both ends. A drag commits once, on release, and only a lower bound
/// that differs from the committed one; the lower bound never reaches the
/// upper limit and never goes below the minimum.
class SailingRangeBar final : public QWidget, public Adjustable {
    Q_OBJECT

public:
    /// The bar's opacity: whole when it can be dragged, half when it cannot.
    static double disabledOpacity(bool enabled) { return enabled ? 1.0 : 0.5; }
    struct State {
        int lower = 75;
        int upper = 80;
        int current = 0;
        int minimum = 0;
        bool operator==(const State&) const = default;
    };

    explicit SailingRangeBar(std::function<void(int)> onCommit, QWidget* parent = nullptr);

    void setState(const State& state);
    const State& state() const { return state_; }
    std::optional<int> dragValue() const { return dragValue_; }
    int shownLower() const { return dragValue_.value_or(state_.lower); }
    QString lowerLabel() const;
    QString upperLabel() const;

    /// The lower bound a drag to `x` produces in a bar `width` wide.
    static int lowerAt(double x, double width, const State& state);

    void pointerMoved(double x);
    void pointerReleased();

    AccessibleNumber accessibleNumber() const override;
    QString accessibleValue() const override;
    void accessibilityIncrement() override;
    void accessibilityDecrement() override;

    static constexpr double barHeight = 16;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(int)> onCommit_;
    State state_;
    std::optional<int> dragValue_;
    bool dragging_ = false;
};

}  // namespace halvex
