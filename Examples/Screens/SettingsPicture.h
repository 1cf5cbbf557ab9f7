#pragma once

#include <QImage>
#include <functional>

#include "Examples/Screens/ModelStage.h"
#include "Halvex/Settings/SettingsPane.h"
#include "HalvexUI/Drawing/Appearance.h"

class QWidget;

namespace halvex {

class SettingsWindow;

/// One picture of the settings window: its name, the pane shown and how the model is staged.
struct PaneState {
    const char* name;
    SettingsPane pane;
    std::function<void(ModelStage&)> apply;
};

/// The settings window on `state`: at its default size, grown downwards when the
/// pane is longer, so that the whole pane shows; the widget `focus` names, if any, holds
/// the focus as Tab gives it.
QImage settingsPicture(const PaneState& state, Appearance appearance,
                       const std::function<QWidget*(SettingsWindow&)>& focus = {});

}  // namespace halvex
