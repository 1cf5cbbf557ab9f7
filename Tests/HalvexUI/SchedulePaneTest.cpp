/*
 * Tests the schedule pane as an editor of the stored task list. Rows are made from the saved
 * tasks, and an edit in a row goes back into the stored task it belongs to, leaving the other
 * fields alone. That matters because the scheduler writes to the same tasks when they fire. Tests
 * compare widgets with saved settings after sync, and look rows up again by index since adding or
 * removing a task changes the list.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>

#include "HalvexUI/Settings/SchedulePane.h"
#include "HalvexUI/Settings/ScheduleRow.h"
#include "HalvexUI/Settings/WeekdayButton.h"
#include "SettingsPaneFixture.h"

namespace halvex::test {
namespace {

class SchedulePaneTest : public SettingsPaneFixture {
protected:
    SchedulePane* pane = open<SchedulePane>();

    // Uses at, so an index past the end throws instead of reading a row that is not there.
    ScheduleRow& row(std::size_t index = 0) const { return *pane->rows().at(index); }
    ScheduleTask stored(std::size_t index = 0) { return saved().scheduleTasks.at(index); }

    // QComboBox emits activated for a user's pick and not for an index set in code, so the signal
    // is sent by hand to reach the pane's handler.
    void choose(ScheduleActionType action) {
        const int index = row().action().findData(static_cast<int>(action));
        row().action().setCurrentIndex(index);
        Q_EMIT row().action().activated(index);
        sync();
    }
    // Sets the clock and runs the scheduler once. Just two times are known: "09:00", and any other
    // text means 30 s later, still within the same minute.
    void runSchedulerAt(const char* when) {
        clock->set(Date::fromUnix(when == std::string("09:00") ? 1773219600.0 : 1773219630.0));
        model().runScheduler();
        settle();
    }
};

TEST_F(SchedulePaneTest, AddTaskShowsTheNewTaskInPlaceOfTheEmptyState) {
    EXPECT_TRUE(pane->emptyState().isVisibleTo(&window));
    EXPECT_TRUE(pane->rows().empty());
    click(pane->addButton());
    // Asserted rather than expected, because row() below needs the first row to exist.
    ASSERT_EQ(pane->rows().size(), 1u);
    EXPECT_FALSE(pane->emptyState().isVisibleTo(&window));
    ASSERT_EQ(saved().scheduleTasks.size(), 1u);
    EXPECT_EQ(row().taskId(), stored().id);
    EXPECT_TRUE(row().enabledSwitch().isOn());
    EXPECT_EQ(row().time().time(), QTime(9, 0));
    EXPECT_EQ(row().action().currentText().toStdString(), "Set charge limit");
    EXPECT_TRUE(row().value().isVisibleTo(&window));
    EXPECT_EQ(row().value().valueLabel().text().toStdString(), "80%");
    EXPECT_EQ(row().daysText().text().toStdString(), "Every day");
    QStringList actions;
    for (int i = 0; i < row().action().count(); ++i) actions << row().action().itemText(i);
    EXPECT_EQ(actions.join(QLatin1Char('|')).toStdString(),
              "Set charge limit|Full charge to 100%|Discharge|Start calibration|Turn charge limit off");
}

TEST_F(SchedulePaneTest, AnEditStartsFromTheStoredTaskSoTheLastFiredDayIsKept) {
    click(pane->addButton());
    // The scheduler fires the task at 09:00 and records the day; the row has not redrawn yet.
    runSchedulerAt("09:00");
    ASSERT_EQ(model().settings.get().scheduleTasks[0].lastFiredDay, std::optional<std::string>("2026-3-11"));
    EXPECT_EQ(model().settings.get().policy.upperLimit, 80);
    // Days are numbered from Sunday as 1, so 4 is Wednesday. Had the row written back its own
    // older copy of the task, the recorded day would be lost with this click.
    row().weekday(4).click();  // Wednesday, today
    sync();
    EXPECT_EQ(stored().weekdays, std::set<int>{4});
    EXPECT_EQ(stored().lastFiredDay, std::optional<std::string>("2026-3-11"));
    step(row().value(), -1);
    EXPECT_EQ(stored().value, 75);
    EXPECT_EQ(stored().lastFiredDay, std::optional<std::string>("2026-3-11"));
    // Still the same minute: the edited task does not fire a second time today.
    runSchedulerAt("09:00:30");
    // The task's value is 75 by now, so a second firing would have lowered the limit; 80 shows
    // that it did not run again.
    EXPECT_EQ(model().settings.get().policy.upperLimit, 80);
}

TEST_F(SchedulePaneTest, TheValueHidesForActionsWithoutOneAndKeepsItsStoredValue) {
    click(pane->addButton());
    step(row().value(), -1);
    EXPECT_EQ(stored().value, 75);
    for (const ScheduleActionType action :
         {ScheduleActionType::topUp, ScheduleActionType::calibrate, ScheduleActionType::limitOff}) {
        choose(action);
        EXPECT_EQ(stored().action, action);
        EXPECT_FALSE(row().value().isVisibleTo(&window)) << title(action);
        // The hidden value stays in the task, so changing to Discharge afterwards brings back 75%
        // rather than a default.
        EXPECT_EQ(stored().value, 75);
    }
    choose(ScheduleActionType::discharge);
    EXPECT_TRUE(row().value().isVisibleTo(&window));
    EXPECT_EQ(row().value().valueLabel().text().toStdString(), "75%");

    // More steps than needed: 75 reaches 100 after five, and the way down to 20 takes sixteen. The
    // rest must leave the value at the end of its range.
    for (int i = 0; i < 20; ++i) step(row().value(), 1);
    EXPECT_EQ(stored().value, 100);
    EXPECT_FALSE(row().value().stepper().canRise());
    for (int i = 0; i < 20; ++i) step(row().value(), -1);
    EXPECT_EQ(stored().value, 20);
    EXPECT_FALSE(row().value().stepper().canFall());
}

TEST_F(SchedulePaneTest, WeekdaysToggleAndTheTextFollows) {
    click(pane->addButton());
    const struct {
        int day;
        const char* text;
    } steps[] = {{2, "Mon"},
                 {4, "Mon Wed"},
                 {1, "Sun Mon Wed"},
                 {7, "Sun Mon Wed Sat"},
                 {3, "Sun Mon Tue Wed Sat"},
                 {5, "Sun Mon Tue Wed Thu Sat"},
                 {6, "Sun Mon Tue Wed Thu Fri Sat"}};
    // The selection builds up from step to step. The text follows the order of the week, not of
    // the clicks: Sunday, picked third, comes first.
    for (const auto& s : steps) {
        row().weekday(s.day).click();
        sync();
        EXPECT_EQ(row().daysText().text().toStdString(), s.text) << s.day;
        EXPECT_TRUE(row().weekday(s.day).isSelected());
    }
    EXPECT_EQ(stored().weekdays, (std::set<int>{1, 2, 3, 4, 5, 6, 7}));
    // Clears the days one by one. An empty set stands for every day and is worded so, while seven
    // picked days are listed by name.
    for (int day = 1; day <= 7; ++day) {
        row().weekday(day).click();
        sync();
    }
    EXPECT_EQ(row().daysText().text().toStdString(), "Every day");
    EXPECT_TRUE(stored().weekdays.empty());
    EXPECT_EQ(row().weekday(1).text().toStdString(), "S");
    EXPECT_EQ(row().weekday(2).text().toStdString(), "M");
    // Two letters stand for two days each: a reader hears the day's name, and the task's.
    EXPECT_EQ(row().weekday(1).accessibleName().toStdString(), "Sunday, task 1");
    EXPECT_EQ(row().weekday(7).accessibleName().toStdString(), "Saturday, task 1");
}

TEST_F(SchedulePaneTest, ADisabledTaskIsDimmedButEditableAndTrashRemovesItAtOnce) {
    click(pane->addButton());
    click(pane->addButton());
    ASSERT_EQ(pane->rows().size(), 2u);
    const Uuid kept = stored(1).id;
    click(row().enabledSwitch());
    EXPECT_FALSE(stored().enabled);
    // The cast also gives null when the row has no effect at all, so the assertion covers both a
    // missing effect and one of another kind.
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(row().graphicsEffect());
    ASSERT_NE(dim, nullptr);
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.6);
    EXPECT_EQ(row(1).graphicsEffect(), nullptr);
    // Unlike the drop-down's activated, the time editor's change signal is also sent for a value
    // set from code, so nothing is emitted by hand.
    row().time().setTime(QTime(21, 30));
    sync();
    EXPECT_EQ(stored().hour, 21);
    EXPECT_EQ(stored().minute, 30);

    click(row().removeButton());
    ASSERT_EQ(saved().scheduleTasks.size(), 1u);
    // Removing the first task moves the second to index 0, and its id, noted beforehand, shows
    // that the right one was kept.
    EXPECT_EQ(stored().id, kept);
    ASSERT_EQ(pane->rows().size(), 1u);
    EXPECT_EQ(row().taskId(), kept);
    click(row().removeButton());
    EXPECT_TRUE(pane->emptyState().isVisibleTo(&window));
}

}  // namespace
}  // namespace halvex::test
