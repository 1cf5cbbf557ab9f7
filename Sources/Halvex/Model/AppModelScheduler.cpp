#include <algorithm>

#include "Halvex/Model/AppModel.h"
#include "Halvex/Model/ScheduleMoment.h"

namespace halvex {

void AppModel::runScheduler() {
    const ScheduleMoment moment = ScheduleMoment::of(services_.calendar->components(now()));
    // The list as it stands now; firing a task stores it back, which replaces the list.
    const std::vector<ScheduleTask> tasks = settings.get().scheduleTasks;
    for (ScheduleTask task : tasks) {
        if (!moment.isDue(task)) continue;
        // Marked before the action runs, so a failing action is not retried that day.
        task.lastFiredDay = moment.dayKey;
        updateScheduleTask(task);
        switch (task.action) {
            case ScheduleActionType::setLimit:
                setUpperLimit(std::min(task.value, 100));
                setLimitEnabled(true);
                break;
            case ScheduleActionType::topUp:
                engine_->startTopUp(settings.get().topUpMinutes);
                break;
            case ScheduleActionType::discharge:
                engine_->startDischarge(scheduledDischargeTarget(task.value),
                                        settings.get().policy.allowBelowFloor);
                break;
            case ScheduleActionType::calibrate:
                engine_->startCalibration();
                break;
            case ScheduleActionType::limitOff:
                setLimitEnabled(false);
                break;
        }
        lastEventText.set("Schedule: " + std::string(title(task.action)) + " at " + moment.timeText());
    }
}

}  // namespace halvex
