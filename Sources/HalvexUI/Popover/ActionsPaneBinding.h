#pragma once

#include "HalvexUI/Popover/ActionsPane.h"

namespace halvex {

class AppModel;

/// What the actions screen shows of the model now.
ActionsPane::State actionsPaneState(const AppModel& model);
/// The screen's controls: sessions start on the charge engine, a stop goes through the model.
ActionsPane::Actions actionsPaneActions(AppModel& model);
/// An actions screen kept in step with the model for as long as it lives.
ActionsPane* boundActionsPane(AppModel& model, QWidget* parent = nullptr);

}  // namespace halvex
