#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "HalvexUI/Views/AccessibleAdjustable.h"

namespace halvex {

/// A stepper: an arrow up over an arrow down in one control, one stop of the focus.
/// A click on an arrow, Up or Down moves one step; Page Up or Page Down moves a page
/// of steps. Left and Right do nothing: no arrow key ever reaches a neighbour. It holds
/// no value: it reports each move as a number of steps, and its owner says which ways
/// can still move.
class Stepper final : public QWidget, public Adjustable {
    Q_OBJECT

public:
    /// `onStep` gets +1 or -1 for a step, +`pageSteps` or -`pageSteps` for a page.
    explicit Stepper(std::function<void(int steps)> onStep, int pageSteps, QWidget* parent = nullptr);

    /// Which ways the value can still move; an arrow that cannot is drawn faint and does nothing.
    void setLimits(bool canRise, bool canFall);
    bool canRise() const { return canRise_; }
    bool canFall() const { return canFall_; }
    int pageSteps() const { return pageSteps_; }

    /// The value as its owner shows it, for assistive technologies.
    void setValueText(const QString& text) { valueText_ = text; }
    /// The number its owner holds, with its range and step, for assistive technologies;
    /// a change of the value is announced to them.
    void setNumber(const AccessibleNumber& number);

    /// Where each arrow answers a click, in the control's coordinates.
    QRect riseArea() const;
    QRect fallArea() const;

    AccessibleNumber accessibleNumber() const override { return number_; }
    QString accessibleValue() const override { return valueText_; }
    void accessibilityIncrement() override { move(1); }
    void accessibilityDecrement() override { move(-1); }

    QSize sizeHint() const override { return QSize(20, 24); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    /// Moves by `steps` when that way can still move.
    void move(int steps);

    std::function<void(int)> onStep_;
    int pageSteps_;
    bool canRise_ = true;
    bool canFall_ = true;
    /// The arrow held down by the mouse: +1 up, -1 down, 0 none.
    int pressed_ = 0;
    QString valueText_;
    AccessibleNumber number_;
};

}  // namespace halvex
