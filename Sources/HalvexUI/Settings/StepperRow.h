#pragma once

#include <QString>
#include <QWidget>

#include "HalvexUI/Settings/SettingBinding.h"

class QLabel;

namespace halvex {

class Stepper;

/// The pages of the settings' steppers: a percentage moves ten points, a duration in
/// minutes an hour.
inline constexpr int percentPage = 10;
inline constexpr int minutesPage = 60;

/// A form row: a title, the value as the caller formatted it, and a stepper that writes
/// the bound number moved by `step` (or by `page` for Page Up and Page Down) and kept
/// inside the range. It is no spin box: it never formats, clamps or re-emits the value on
/// its own, and a refresh only shows what the model holds.
class StepperRow final : public QWidget {
    Q_OBJECT

public:
    /// `page` is a whole number of steps in the value's units (a page of 10 for percents
    /// that step by 5 is two steps).
    StepperRow(const QString& title, SettingBinding<int> binding, int lowest, int highest, int step, int page,
               QWidget* parent = nullptr);

    /// The value text, rebuilt by the caller from the model on every refresh, and
    /// the range, which may depend on the model too (an upper end below the lower
    /// one is raised to it, so the range is never empty). Updates the stepper.
    void refresh(const QString& valueText, int lowest, int highest);
    void refresh(const QString& valueText) { refresh(valueText, lowest_, highest_); }
    /// The name assistive tools read for a row without a title, in place of its value.
    void setSpokenName(const QString& name);

    QLabel& valueLabel() const { return *value_; }
    Stepper& stepper() const { return *stepper_; }
    int lowest() const { return lowest_; }
    int highest() const { return highest_; }

    /// Moves the bound value `steps` steps up (positive) or down (negative), inside the range.
    void stepBy(int steps);

private:
    void updateLimits();

    QString title_;
    QString spokenName_;
    SettingBinding<int> binding_;
    int lowest_;
    int highest_;
    int step_;
    QLabel* value_;
    Stepper* stepper_;
};

}  // namespace halvex
