/*
 * Declares the settings pane for power and sleep, which builds its controls once and then follows
 * the model through refresh(). The accessors hand out references to the pane's own widgets, valid
 * as long as the pane lives.
 */
#pragma once

#include <QWidget>

class QComboBox;

namespace halvex {

class AppModel;
class HelperRequiredRow;
class StepperRow;
class ToggleRow;
class ValueRow;

/// Low Power Mode with its automation, the two keep-awake switches and the
/// switch that disables system sleep.
class PowerPane final : public QWidget {
    Q_OBJECT

public:
    explicit PowerPane(AppModel& model, QWidget* parent = nullptr);

    // Brings every control up to date with the model; the binding made in the constructor calls it
    // on a change.
    void refresh();

    ToggleRow& lowPowerMode() const { return *lowPower_; }
    QComboBox& automation() const { return *automation_; }
    QWidget& automationRow() const { return *automationRow_; }
    StepperRow& threshold() const { return *threshold_; }
    HelperRequiredRow& helperRow() const { return *helperRow_; }
    ToggleRow& awakeWhileCharging() const { return *awake_; }
    ToggleRow& displayAwake() const { return *display_; }
    ToggleRow& disableSleep() const { return *disableSleep_; }
    ValueRow& currentState() const { return *state_; }

private:
    // Held by reference, so the model must outlive the pane.
    AppModel& model_;
    ToggleRow* lowPower_;
    QComboBox* automation_;
    QWidget* automationRow_;
    // Visible only while the automation is set to act below a threshold.
    StepperRow* threshold_;
    // Visible only while the helper is unavailable.
    HelperRequiredRow* helperRow_;
    ToggleRow* awake_;
    ToggleRow* display_;
    ToggleRow* disableSleep_;
    ValueRow* state_;
};

}  // namespace halvex
