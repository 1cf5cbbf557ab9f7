#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace halvex {

class AppModel;
class CalibrationSteps;
class ValueRow;

/// Starts and cancels the guided calibration cycle, shows its steps with the one
/// in progress, when that step ends at the latest, and when the battery was last
/// calibrated.
class CalibrationPane final : public QWidget {
    Q_OBJECT

public:
    explicit CalibrationPane(AppModel& model, QWidget* parent = nullptr);

    void refresh();

    CalibrationSteps& steps() const { return *steps_; }
    QPushButton& startButton() const { return *start_; }
    QPushButton& cancelButton() const { return *cancel_; }
    QLabel& nextStep() const { return *nextStep_; }
    ValueRow& lastCalibrated() const { return *last_; }
    ValueRow& batteryNow() const { return *now_; }

private:
    AppModel& model_;
    CalibrationSteps* steps_;
    QPushButton* start_;
    QPushButton* cancel_;
    QLabel* nextStep_;
    ValueRow* last_;
    ValueRow* now_;
};

}  // namespace halvex
