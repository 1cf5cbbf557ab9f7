#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "HalvexUI/Views/AccessibleAdjustable.h"

class QTimer;
class QVariantAnimation;

namespace halvex {

class DragBubble;

/// Picks the upper charge limit along a track and marks the present level.
/// A drag (a click is a drag of length zero) shows its value in a bubble and
/// commits once, on release, and only a value that differs from the committed
/// one. The caller applies it and passes the applied value back; until its
/// answer (the next state it passes) the released value stays, so the thumb does
/// not jump back and forth.
class LimitSlider final : public QWidget, public Adjustable {
    Q_OBJECT

public:
    struct State {
        int value = 80;
        int current = 0;
        int lowest = 0;  ///< the range a drag may produce
        int highest = 100;
        bool enabled = true;
        bool operator==(const State&) const = default;
    };

    explicit LimitSlider(std::function<void(int)> onCommit, QWidget* parent = nullptr);

    /// Updates in place; a drag in progress is kept.
    void setState(const State& state);
    const State& state() const { return state_; }
    std::optional<int> dragValue() const { return dragValue_; }
    /// The value drawn: the drag value during a drag, then the released value until
    /// the caller answers, else the committed one.
    int shownValue() const { return dragValue_.value_or(pending_.value_or(state_.value)); }
    /// The bubble's text while dragging; empty otherwise.
    QString bubbleText() const;

    // Pointer handling in the control's coordinates (the mouse events call these).
    void pointerMoved(double x);
    void pointerReleased();

    AccessibleNumber accessibleNumber() const override;
    QString accessibleValue() const override;
    void accessibilityIncrement() override;
    void accessibilityDecrement() override;

    static constexpr double thumb = 20;
    /// What one increment or decrement moves the committed value by.
    static constexpr int accessibilityStep = 5;
    /// How far above the control the drag bubble's top edge floats: callers leave
    /// this much room above the slider, so that the bubble covers nothing.
    static constexpr double bubbleRise = 22;
    static constexpr double opacityDisabled = 0.55;
    /// How long a released value waits for the caller's answer before the committed one shows again.
    static constexpr int answerWaitMs = 1500;

    QSize sizeHint() const override { return QSize(200, 20); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    /// Hands `value` to the caller and shows it until the caller answers.
    void commit(int value);
    void showBubble();
    /// Eases the drawing from where it is to `value`.
    void easeTo(double value);

    std::function<void(int)> onCommit_;
    State state_;
    std::optional<int> dragValue_;
    /// The value released and handed to the caller, until it answers.
    std::optional<int> pending_;
    QTimer* answerWait_;
    double drawnValue_ = 80;  ///< eases towards the committed value
    QVariantAnimation* animation_;
    DragBubble* bubble_ = nullptr;
};

}  // namespace halvex
