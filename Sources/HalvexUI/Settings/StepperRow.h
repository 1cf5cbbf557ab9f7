#pragma once

#include <QString>
#include <QWidget>

#include "HalvexUI/Settings/SettingBinding.h"

class QLabel;
class QToolButton;

namespace halvex {

/// A form row: a title, the value as the caller formatted it, and up and down
/// buttons that write the bound number moved by `step` and kept inside the range.
/// It is no spin box: it never formats, clamps or re-emits the value on its own,
/// and a refresh only shows what the model holds.
class StepperRow final : public QWidget {
    Q_OBJECT

public:
    StepperRow(const QString& title, SettingBinding<int> binding, int lowest, int highest, int step,
               QWidget* parent = nullptr);

    /// The value text, rebuilt by the caller from the model on every refresh, and
    /// the range, which may depend on the model too (an upper end below the lower
    /// one is raised to it, so the range is never empty). Updates the buttons.
    void refresh(const QString& valueText, int lowest, int highest);
    void refresh(const QString& valueText) { refresh(valueText, lowest_, highest_); }

    QLabel& valueLabel() const { return *value_; }
    QToolButton& upButton() const { return *up_; }
    QToolButton& downButton() const { return *down_; }
    int lowest() const { return lowest_; }
    int highest() const { return highest_; }

    /// Moves the bound value one step up (+1) or down (-1), inside the range.
    void stepBy(int direction);

private:
    void updateButtons();

    SettingBinding<int> binding_;
    int lowest_;
    int highest_;
    int step_;
    QLabel* value_;
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace halvex
