#pragma once

#include <QSlider>
#include <QString>
#include <vector>

namespace halvex {

/// A slider over a list of steps: its position is the index of a step, while assistive
/// technologies read the step's value as it is shown (a percentage, a number of watts)
/// and the range of the values, never the index.
class StepSlider final : public QSlider {
    Q_OBJECT

public:
    explicit StepSlider(QWidget* parent = nullptr);

    /// The value each step shows, in the unit it is shown in, in the order of the steps,
    /// and the text of the value shown now.
    void setSteps(std::vector<double> values, const QString& shownText);

    /// The value of the step the slider is on (the last one past the end); 0 without steps.
    double shownValue() const;
    const std::vector<double>& stepValues() const { return values_; }
    const QString& shownText() const { return shownText_; }
    /// The move an arrow key makes from the step the slider is on: to the next step up, or,
    /// from the last, to the one below; 0 with fewer than two steps. The steps are uneven,
    /// so no one size fits them all.
    double stepHere() const;
    /// Moves to the step whose value is nearest `value`.
    void moveToValue(double value);

private:
    std::vector<double> values_;
    QString shownText_;
};

}  // namespace halvex
