/*
 * Connects the charge-limit screen to the model in both directions. Model values are gathered into
 * a LimitPane::State and pushed into the pane when a subscribed value changes, and the pane's
 * choices go to the model's setters.
 */
#include "HalvexUI/Popover/LimitPaneBinding.h"

#include "Halvex/Model/AppModel.h"
#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/Popover/SubPane.h"

namespace halvex {

QString sailingDetail(const EngineState& engine, const ChargePolicy& policy) {
    if (engine.sailingHolding) return QStringLiteral("Drifting down to %1%").arg(policy.lowerLimit);
    // The engine's note can concern other matters, so it is used only if it contains "Drift",
    // matched with its capital.
    if (engine.note && engine.note->find("Drift") != std::string::npos)
        return QString::fromStdString(*engine.note);
    return QStringLiteral("Charging resumes below the range");
}

LimitPane::State limitPaneState(const AppModel& model) {
    const AppSettings& settings = model.settings.get();
    const ChargePolicy& policy = settings.policy;
    LimitPane::State state;
    state.policy = policy;
    state.presetLimits = settings.presetLimits;
    state.displayPercentage = model.displayPercentage();
    state.minimumLimit = model.minimumLimit();
    state.driftFloor = model.helperAvailable.get() ? 20 : 80;
    state.sailingDetail = sailingDetail(model.engineState.get(), policy);
    return state;
}

LimitPane::Actions limitPaneActions(AppModel& model) {
    // The model lives for the whole run, longer than any screen.
    AppModel* m = &model;
    // These fill Actions by position, in the order its fields are declared. Three of them take a
    // bool, so a swapped pair would still compile.
    return {
        [m](bool on) { m->setLimitEnabled(on); },   [m](int value) { m->setUpperLimit(value); },
        [m](bool on) { m->setSailing(on); },        [m](int value) { m->setLowerLimit(value); },
        [m](bool on) { m->setHeatProtection(on); },
    };
}

LimitPane* boundLimitPane(AppModel& model, QWidget* parent) {
    auto* pane = new LimitPane(limitPaneActions(model), parent);
    const AppModel* m = &model;
    // Whatever limitPaneState depends on needs a subscription here, including what the model's own
    // methods read; otherwise the pane stays stale until another value changes.
    ModelBinding::bind(
        pane,
        {subscribeTo(model.settings), subscribeTo(model.snapshot), subscribeTo(model.engineState),
         subscribeTo(model.helperAvailable), subscribeTo(model.backend)},
        [pane, m] { pane->setState(limitPaneState(*m)); });
    return pane;
}

}  // namespace halvex
