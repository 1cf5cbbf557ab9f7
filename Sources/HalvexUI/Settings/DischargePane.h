#pragma once

#include <QWidget>
#include <array>
#include <vector>

class QPushButton;

namespace halvex {

class AppModel;
class HelperRequiredRow;
class StepperRow;
class ToggleRow;

/// Starts a discharge to one of six targets while the charger stays connected,
/// stops a running session, and sets the floor and the other safety bounds.
class DischargePane final : public QWidget {
    Q_OBJECT

public:
    /// The targets, in the order shown.
    static constexpr std::array<int, 6> targets{80, 70, 60, 50, 40, 20};

    explicit DischargePane(AppModel& model, QWidget* parent = nullptr);

    void refresh();

    /// The helper's section; shown only while the helper is unavailable.
    QWidget& helperSection() const { return *helperSection_; }
    HelperRequiredRow& helperRow() const { return *helperRow_; }
    const std::vector<QPushButton*>& targetButtons() const { return buttons_; }
    /// Present only while a session runs.
    QPushButton& stopButton() const { return *stop_; }
    StepperRow& floor() const { return *floor_; }
    ToggleRow& belowFloor() const { return *belowFloor_; }
    ToggleRow& stopBeforeSleep() const { return *beforeSleep_; }

    /// Whether the button for `target` can start a discharge now.
    static bool targetEnabled(int target, bool helperAvailable, bool sessionRunning, int percentage,
                              bool allowBelowFloor, int floor);

private:
    AppModel& model_;
    QWidget* helperSection_;
    HelperRequiredRow* helperRow_;
    std::vector<QPushButton*> buttons_;
    QPushButton* stop_;
    StepperRow* floor_;
    ToggleRow* belowFloor_;
    ToggleRow* beforeSleep_;
};

}  // namespace halvex
