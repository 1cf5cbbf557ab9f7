/*
 * Builds the two lines of controls for one scheduled task and ties them to the stored settings.
 * User input runs from a control's signal through edit(), which fetches the task by id, changes a
 * copy and hands the whole task back to the model; removal goes to the model directly. refresh()
 * carries the other direction, from a given task into the controls. edit() does not redraw the row
 * itself, so what depends on the task, such as the dimming or the weekday text, follows at the
 * next refresh().
 */
#include "HalvexUI/Settings/ScheduleRow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "Halvex/Model/AppModel.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Settings/EditableRowParts.h"
#include "HalvexUI/Settings/StepperRow.h"
#include "HalvexUI/Settings/WeekdayButton.h"
#include "HalvexUI/Views/NamedComboBox.h"
#include "HalvexUI/Views/ToggleSwitch.h"

namespace halvex {

// Searches the list from the front and returns a copy, so the caller can change the result without
// touching the settings, and it stays valid if the list changes meanwhile.
std::optional<ScheduleTask> storedTask(const AppModel& model, const Uuid& id) {
    const auto& tasks = model.settings.get().scheduleTasks;
    const auto found = std::find_if(tasks.begin(), tasks.end(), [&id](const auto& t) { return t.id == id; });
    if (found == tasks.end()) return std::nullopt;
    return *found;
}

// Only the id is kept from `task`; later edits look the task up again through it.
ScheduleRow::ScheduleRow(AppModel& model, const ScheduleTask& task, int number, QWidget* parent)
    : QWidget(parent), model_(model), id_(task.id) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(10);
    // Both lines come first, because they create the controls that the naming and refresh() below
    // dereference.
    column->addWidget(makeFirstLine());
    column->addWidget(makeSecondLine());
    // Each control is read by what it sets and by its task: "Time, task 2".
    const QString ofTask = QStringLiteral(", task %1").arg(number);
    enabled_->setAccessibleName(QStringLiteral("Enabled") + ofTask);
    time_->setAccessibleName(QStringLiteral("Time") + ofTask);
    action_->setAccessibleName(QStringLiteral("Action") + ofTask);
    value_->setSpokenName(QStringLiteral("Percentage") + ofTask);
    remove_->setAccessibleName(QStringLiteral("Delete") + ofTask);
    for (int day = 1; day <= 7; ++day)
        weekday(day).setAccessibleName(QString::fromLatin1(weekdayNames[static_cast<std::size_t>(day - 1)]) +
                                       ofTask);
    refresh(task);
}

// The widgets are made without a parent: adding them to the line's layout makes the line their
// owner, and the constructor's column then takes the line itself.
QWidget* ScheduleRow::makeFirstLine() {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    enabled_ = new ToggleSwitch(ToggleSwitch::Size::small,
                                [this](bool on) { edit([on](ScheduleTask& t) { t.enabled = on; }); });
    row->addWidget(enabled_, 0, Qt::AlignVCenter);

    time_ = new QTimeEdit;
    time_->setDisplayFormat(QStringLiteral("HH:mm"));
    time_->setFixedWidth(90);
    // Only what the user types or steps is stored; a refresh sets the time with signals blocked.
    connect(time_, &QTimeEdit::timeChanged, this, [this](QTime chosen) {
        // An invalid QTime reports -1 for its hour and minute, so 09:00 is stored in its place.
        const int hour = chosen.isValid() ? chosen.hour() : 9;
        const int minute = chosen.isValid() ? chosen.minute() : 0;
        edit([hour, minute](ScheduleTask& t) {
            t.hour = hour;
            t.minute = minute;
        });
    });
    row->addWidget(time_, 0, Qt::AlignVCenter);

    action_ = new NamedComboBox;
    action_->setFixedWidth(180);
    for (const ScheduleActionType action : allScheduleActionTypes) {
        const std::string_view text = title(action);
        // The action travels as item data, so both the handler below and refresh() go by its value
        // and not by its position in the list.
        action_->addItem(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                         static_cast<int>(action));
    }
    // activated comes only from a user's choice, not from setCurrentIndex, and it also comes when
    // the same entry is chosen again.
    connect(action_, &QComboBox::activated, this, [this](int index) {
        const auto action = static_cast<ScheduleActionType>(action_->itemData(index).toInt());
        // The value stays as it is, for when an action that uses it is chosen again.
        edit([action](ScheduleTask& t) { t.action = action; });
    });
    row->addWidget(action_, 0, Qt::AlignVCenter);

    // The getter reads the model on each call and falls back to a default task's value once the
    // task is gone. The setter clamps before storing, so 104 would be stored as 100 and 15 as 20.
    value_ = new StepperRow(
        QString(),
        {[this] { return storedTask(model_, id_).value_or(ScheduleTask{}).value; },
         [this](int value) { edit([value](ScheduleTask& t) { t.value = std::clamp(value, 20, 100); }); }},
        20, 100, 5, percentPage);
    // The interface font's digits share one width, so the label keeps its size as the value steps.
    row->addWidget(value_, 0, Qt::AlignVCenter);
    // The stretch takes the spare width and pushes the delete button to the far edge.
    row->addStretch(1);

    remove_ = trashButton();
    connect(remove_, &QToolButton::clicked, this, [this] { model_.removeScheduleTask(id_); });
    row->addWidget(remove_, 0, Qt::AlignVCenter);
    return line;
}

QWidget* ScheduleRow::makeSecondLine() {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    for (int day = 1; day <= 7; ++day) {
        auto* button =
            new WeekdayButton(QString::fromLatin1(weekdayLetters[static_cast<std::size_t>(day - 1)]));
        connect(button, &QAbstractButton::clicked, this, [this, day] {
            edit([day](ScheduleTask& t) {
                // erase returns how many entries it removed, which makes this a toggle: with days
                // {2, 4}, a click on 2 leaves {4}, and the next click finds nothing to erase and
                // puts 2 back. The last day can be taken out too, leaving the set empty.
                if (!t.weekdays.erase(day)) t.weekdays.insert(day);
            });
        });
        // Days count from 1 and the array from 0, so Sunday (1) is at index 0; weekday() does the
        // same subtraction.
        days_[static_cast<std::size_t>(day - 1)] = button;
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    daysText_ = plainLabel(QString(), SystemFont::font(11), QPalette::PlaceholderText);
    daysText_->setContentsMargins(4, 0, 0, 0);
    row->addWidget(daysText_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return line;
}

void ScheduleRow::refresh(const ScheduleTask& task) {
    setDimmed(*this, !task.enabled);
    enabled_->setOn(task.enabled);
    {
        // Without the blocker, setTime would emit timeChanged and its handler would write to the
        // model in the middle of a refresh.
        const QSignalBlocker blocker(time_);
        time_->setTime(QTime(task.hour, task.minute));
    }
    {
        const QSignalBlocker blocker(action_);
        // findData gives -1 for an action that is not in the list, which leaves the box with no
        // entry chosen.
        action_->setCurrentIndex(action_->findData(static_cast<int>(task.action)));
    }
    // The stepper is only hidden, and its text is still updated below, so it is current when an
    // action that uses it returns.
    value_->setVisible(usesValue(task.action));
    value_->refresh(QString::number(task.value) + QLatin1Char('%'));
    for (int day = 1; day <= 7; ++day) weekday(day).setSelected(task.weekdays.contains(day));
    daysText_->setText(QString::fromStdString(task.daysText()));
}

// `change` runs at once, on a fresh copy, and should touch only its own field: the whole task is
// written back, so the other fields keep what was stored a moment ago.
void ScheduleRow::edit(const std::function<void(ScheduleTask&)>& change) {
    std::optional<ScheduleTask> task = storedTask(model_, id_);
    if (!task) return;
    change(*task);
    model_.updateScheduleTask(*task);
}

}  // namespace halvex
