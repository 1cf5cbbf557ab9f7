#include "HalvexUI/Popover/ActionsPaneBinding.h"

#include "Halvex/Model/AppModel.h"
#include "HalvexUI/Binding/ModelBinding.h"

namespace halvex {

ActionsPane::State actionsPaneState(const AppModel& model) {
    const EngineState& engine = model.engineState.get();
    const ChargePolicy& policy = model.settings.get().policy;
    ActionsPane::State state;
    state.sessionRunning = engine.isBusy();
    state.sessionTitle = state.sessionRunning ? QString::fromStdString(engine.mode.title()) : QString();
    // The engine tells a session's end before the mode it leaves it in.
    if (!state.sessionRunning) state.endedText = QString::fromStdString(model.lastEventText.get());
    state.helperAvailable = model.helperAvailable.get();
    state.batteryPercentage = model.snapshot.get().percentage;
    state.dischargeFloor = policy.dischargeFloor;
    state.allowBelowFloor = policy.allowBelowFloor;
    return state;
}

ActionsPane::Actions actionsPaneActions(AppModel& model) {
    // The model lives for the whole run, longer than any screen.
    AppModel* m = &model;
    return {
        [m](int minutes) {
            // The chosen time becomes the user's full-charge time, as the model keeps it.
            m->setTopUpMinutes(minutes);
            m->engine().startTopUp(m->settings.get().topUpMinutes);
        },
        [m](int target) { m->engine().startDischarge(target, m->settings.get().policy.allowBelowFloor); },
        [m] { m->engine().startCalibration(); },
        [m] { m->stopActiveSession(); },
    };
}

ActionsPane* boundActionsPane(AppModel& model, QWidget* parent) {
    auto* pane = new ActionsPane(actionsPaneActions(model), parent);
    const AppModel* m = &model;
    ModelBinding::bind(pane,
                       {subscribeTo(model.engineState), subscribeTo(model.helperAvailable),
                        subscribeTo(model.snapshot), subscribeTo(model.settings)},
                       [pane, m] { pane->setState(actionsPaneState(*m)); });
    return pane;
}

}  // namespace halvex
