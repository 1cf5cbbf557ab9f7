#pragma once

#include <QString>

#include "HalvexUI/Popover/LimitPane.h"

namespace halvex {

class AppModel;
struct ChargePolicy;
struct EngineState;

/// The drift switch's detail: where the engine is heading while it holds in the
/// range, else the engine's own note about drift, else how drift works.
QString sailingDetail(const EngineState& engine, const ChargePolicy& policy);
/// What the charge-limit screen shows of the model now.
LimitPane::State limitPaneState(const AppModel& model);
/// The screen's controls, applied through the model's setters.
LimitPane::Actions limitPaneActions(AppModel& model);
/// A charge-limit screen kept in step with the model for as long as it lives.
LimitPane* boundLimitPane(AppModel& model, QWidget* parent = nullptr);

}  // namespace halvex
