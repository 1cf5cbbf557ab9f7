#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "HalvexCore/Engine/ChargePolicy.h"

class QLabel;

namespace halvex {

class CompactToggle;
class LimitSlider;
class PresetBar;
class SailingRangeBar;
class ToggleSwitch;

/// The dashboard's charge-limit screen: the limit switch and its value, the
/// limit slider and presets on one card; the drift switch with its range bar
/// and the heat pause switch on a second card; and, on the native limit without
/// the helper, a note about the range it allows. It shows the state it is given
/// and reports every choice through its actions; it decides nothing itself.
class LimitPane final : public QWidget {
    Q_OBJECT

public:
    /// Everything the screen shows.
    struct State {
        /// The limit, drift and heat pause as the user set them.
        ChargePolicy policy;
        std::vector<int> presetLimits;
        int displayPercentage = 0;
        /// The lowest upper limit offered: 80 on the native limit without the helper, else 20.
        int minimumLimit = 20;
        /// The lowest drift bound offered: 20 with the helper, 80 without.
        int driftFloor = 20;
        /// The drift switch's detail line, shown while drift is on.
        QString sailingDetail;
        bool operator==(const State&) const = default;
    };

    /// What the screen's controls ask for; each is applied by the caller.
    struct Actions {
        std::function<void(bool)> setLimitEnabled;
        std::function<void(int)> setUpperLimit;
        std::function<void(bool)> setSailing;
        std::function<void(int)> setLowerLimit;
        std::function<void(bool)> setHeatProtection;
    };

    explicit LimitPane(Actions actions, QWidget* parent = nullptr);

    /// Updates every control in place; drags in progress are kept.
    void setState(const State& state);
    const State& state() const { return state_; }

    // The controls, for tests and pictures.
    ToggleSwitch& limitSwitch() const { return *limitSwitch_; }
    QLabel& valueLabel() const { return *value_; }
    LimitSlider& slider() const { return *slider_; }
    PresetBar& presets() const { return *presets_; }
    CompactToggle& driftToggle() const { return *drift_; }
    SailingRangeBar& rangeBar() const { return *range_; }
    /// The range bar's row: hidden while drift is off, dimmed while the bar is unusable.
    QWidget& rangeRow() const { return *rangeRow_; }
    /// The range bar's opacity: 1 when it can be used, else 0.5.
    double rangeOpacity() const;
    CompactToggle& heatToggle() const { return *heat_; }
    QLabel& nativeNote() const { return *note_; }

    /// The value text: the limit followed by "%" while on, else "Off".
    static QString valueText(const State& state);
    /// The heat switch's title, "Pause above 45°C" for 45.0.
    static QString heatTitle(double celsius);

private:
    QWidget* limitCard();
    QWidget* switchesCard();

    Actions actions_;
    State state_;
    ToggleSwitch* limitSwitch_ = nullptr;
    QLabel* value_ = nullptr;
    LimitSlider* slider_ = nullptr;
    PresetBar* presets_ = nullptr;
    CompactToggle* drift_ = nullptr;
    SailingRangeBar* range_ = nullptr;
    QWidget* rangeRow_ = nullptr;
    CompactToggle* heat_ = nullptr;
    QLabel* note_ = nullptr;
};

}  // namespace halvex
