#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QSlider;

namespace halvex {

class AppModel;
class ToggleRow;
class ValueRow;

/// Heat protection with its threshold slider, and the battery's temperature and
/// the engine's heat pause as they are now.
class HeatPane final : public QWidget {
    Q_OBJECT

public:
    static constexpr int sliderLowest = 30;
    static constexpr int sliderHighest = 55;

    explicit HeatPane(AppModel& model, QWidget* parent = nullptr);

    void refresh();

    ToggleRow& protection() const { return *protection_; }
    QWidget& thresholdBlock() const { return *block_; }
    QLabel& thresholdText() const { return *threshold_; }
    QSlider& slider() const { return *slider_; }
    ValueRow& temperature() const { return *temperature_; }
    ValueRow& state() const { return *state_; }

    /// A battery reading: "31.5°C", or "Unavailable" without one.
    static QString temperatureText(std::optional<double> celsius);

private:
    AppModel& model_;
    ToggleRow* protection_;
    QWidget* block_;
    QLabel* threshold_;
    QSlider* slider_;
    ValueRow* temperature_;
    ValueRow* state_;
};

}  // namespace halvex
