#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "HalvexCore/Engine/CalibrationPhase.h"

namespace halvex {

/// The calibration cycle's steps in a row: a round badge with each step's symbol
/// over its title, joined by short lines; the step in progress in violet, the
/// steps before it pale violet, the rest plain.
class CalibrationSteps final : public QWidget {
    Q_OBJECT

public:
    struct Step {
        CalibrationPhase phase;
        QString symbol;
        QString title;
    };
    enum StepState { pending = 0, inProgress = 1, done = 2 };

    CalibrationSteps(std::optional<CalibrationPhase> current, std::vector<Step> steps,
                     QWidget* parent = nullptr);

    void setCurrent(std::optional<CalibrationPhase> current);
    std::optional<CalibrationPhase> current() const { return current_; }
    const std::vector<Step>& steps() const { return steps_; }
    /// The state of step `index`: pending, current or done.
    int stateFor(int index) const;
    /// The four steps of the cycle the pane shows.
    static std::vector<Step> cycle();

    static constexpr double badge = 32;
    static constexpr double connectorWidth = 40;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double columnWidth() const;

    std::optional<CalibrationPhase> current_;
    std::vector<Step> steps_;
};

}  // namespace halvex
