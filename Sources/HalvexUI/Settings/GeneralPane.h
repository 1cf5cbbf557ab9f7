#pragma once

#include <QString>
#include <QWidget>

namespace halvex {

class AppModel;
class MenuBarStylePicker;
class StepperRow;
class ToggleRow;
struct BatterySnapshot;

/// Startup, the Dock icon, the menu-bar style, the raw gauge percentage, the
/// popover's optional widgets, notifications and the low-battery warning. Every
/// control writes its setting at once.
class GeneralPane final : public QWidget {
    Q_OBJECT

public:
    explicit GeneralPane(AppModel& model, QWidget* parent = nullptr);

    void refresh();

    ToggleRow& launchAtLogin() const { return *launchAtLogin_; }
    ToggleRow& dockIcon() const { return *dockIcon_; }
    MenuBarStylePicker& stylePicker() const { return *picker_; }
    ToggleRow& rawGauge() const { return *rawGauge_; }
    ToggleRow& powerPath() const { return *powerPath_; }
    ToggleRow& topApps() const { return *topApps_; }
    ToggleRow& notifications() const { return *notifications_; }
    ToggleRow& lowBattery() const { return *lowBattery_; }
    StepperRow& warningLevel() const { return *warningLevel_; }

    /// The raw gauge switch's caption for `snapshot`.
    static QString hardwareCaption(const BatterySnapshot& snapshot);

private:
    AppModel& model_;
    ToggleRow* launchAtLogin_;
    ToggleRow* dockIcon_;
    MenuBarStylePicker* picker_;
    ToggleRow* rawGauge_;
    ToggleRow* powerPath_;
    ToggleRow* topApps_;
    ToggleRow* notifications_;
    ToggleRow* lowBattery_;
    StepperRow* warningLevel_;
};

}  // namespace halvex
