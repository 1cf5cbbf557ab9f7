#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "HalvexCore/Battery/MacOSHealthInfo.h"

namespace halvex {

class AppModel;
class BatteryHistory;

/// Which chart the analytics screen shows.
enum class ChartMetric { charge, power, temperature };
/// How far back the analytics screen's charts reach.
enum class ChartRange { h3, h12, h24, d7 };

/// The dashboard's battery analytics screen. For now a placeholder card that
/// keeps what the screen is made with, until the charts take its place.
class AnalyticsPane final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        AppModel& model;
        std::shared_ptr<BatteryHistory> history;
        /// The health figures the system reported; none until the dashboard has them.
        std::optional<MacOSHealthInfo> macOSHealth;
        ChartMetric metric = ChartMetric::charge;
        ChartRange range = ChartRange::h12;
    };

    explicit AnalyticsPane(Inputs inputs, QWidget* parent = nullptr);

    ChartMetric metric() const { return inputs_.metric; }
    ChartRange range() const { return inputs_.range; }
    const std::optional<MacOSHealthInfo>& macOSHealth() const { return inputs_.macOSHealth; }

private:
    Inputs inputs_;
};

}  // namespace halvex
