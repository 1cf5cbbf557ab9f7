#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "Halvex/Settings/ScheduleTask.h"

class QComboBox;
class QLabel;
class QTimeEdit;
class QToolButton;

namespace halvex {

class AppModel;
class StepperRow;
class ToggleSwitch;
class WeekdayButton;

/// One task of the weekly schedule, edited in place: its switch, time, action,
/// percentage (for the actions that use one), removal and weekdays. Every edit
/// starts from the task stored under the row's id at that moment, so a copy the
/// row drew earlier never undoes what the scheduler recorded since (its last
/// fired day) and cannot make a task fire twice in a day.
class ScheduleRow final : public QWidget {
    Q_OBJECT

public:
    /// The weekday letters, Sunday (1) first.
    static constexpr std::array<const char*, 7> weekdayLetters = {"S", "M", "T", "W", "T", "F", "S"};
    /// What a reader calls each weekday button: two letters stand for two days each.
    static constexpr std::array<const char*, 7> weekdayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                                "Thursday", "Friday", "Saturday"};

    /// The row of `task`, the `number`th of the list (from 1): the number tells the controls
    /// of one row from another's where they are read without the rows' looks.
    ScheduleRow(AppModel& model, const ScheduleTask& task, int number, QWidget* parent = nullptr);

    /// Shows `task`, the stored task with the row's id; writes nothing.
    void refresh(const ScheduleTask& task);
    const Uuid& taskId() const { return id_; }

    ToggleSwitch& enabledSwitch() const { return *enabled_; }
    QTimeEdit& time() const { return *time_; }
    QComboBox& action() const { return *action_; }
    StepperRow& value() const { return *value_; }
    QToolButton& removeButton() const { return *remove_; }
    /// The button of weekday `day`, 1 (Sunday) to 7 (Saturday).
    WeekdayButton& weekday(int day) const { return *days_.at(static_cast<std::size_t>(day - 1)); }
    QLabel& daysText() const { return *daysText_; }

private:
    QWidget* makeFirstLine();
    QWidget* makeSecondLine();
    /// Applies `change` to the stored task with the row's id and stores it; nothing
    /// when that task is gone.
    void edit(const std::function<void(ScheduleTask&)>& change);

    AppModel& model_;
    Uuid id_;
    ToggleSwitch* enabled_ = nullptr;
    QTimeEdit* time_ = nullptr;
    QComboBox* action_ = nullptr;
    StepperRow* value_ = nullptr;
    QToolButton* remove_ = nullptr;
    std::array<WeekdayButton*, 7> days_{};
    QLabel* daysText_ = nullptr;
};

/// The stored task with `id`; none when it is gone.
std::optional<ScheduleTask> storedTask(const AppModel& model, const Uuid& id);

}  // namespace halvex
