#include "HalvexUI/Popover/SubPane.h"

#include <utility>

#include "Halvex/Model/AppModel.h"

namespace halvex {

// Placeholder until the sub-panes exist.
SubPane::SubPane(SubPaneContext context, QWidget* parent) : QWidget(parent), context_(std::move(context)) {}

SubPane::~SubPane() = default;

void SubPane::showRoute(PopoverRoute route) {
    route_ = route;
}

int minimumLimit(const AppModel& model) {
    return model.backend.get() == ChargeBackendKind::nativeMCL && !model.helperAvailable.get() ? 80 : 20;
}

}  // namespace halvex
