#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "Halvex/History/ChartMetric.h"
#include "Halvex/History/ChartRange.h"
#include "Halvex/History/ChartSummary.h"
#include "Halvex/History/HistoryChart.h"
#include "HalvexCore/Battery/MacOSHealthInfo.h"

namespace halvex {

class AppModel;
class DetailsCard;
class HealthCard;
class HistoryChartView;
class HistoryStore;
class MetricButton;
class RangeMenuButton;
class TextLine;

/// The dashboard's analytics screen: the battery history as a charge, power or
/// temperature chart over 3, 12 or 24 hours or 7 days, a summary line under it,
/// and the health and details cards. It only reads: the model for the latest
/// reading and the charge limit, the history store for the samples. It follows
/// both, and draws the chart again only when the window of samples, the metric,
/// the range or the limit changed.
class AnalyticsPane final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        AppModel& model;
        /// The recorded history; none shows an empty one.
        std::shared_ptr<HistoryStore> history;
        /// The health figures the system reported; none until the dashboard has them.
        std::optional<MacOSHealthInfo> macOSHealth;
        ChartMetric metric = ChartMetric::charge;
        ChartRange range = ChartRange::h12;
    };

    static constexpr char emptyText[] = "Samples are recorded every minute.";

    explicit AnalyticsPane(Inputs inputs, QWidget* parent = nullptr);
    ~AnalyticsPane() override;

    ChartMetric metric() const { return inputs_.metric; }
    ChartRange range() const { return inputs_.range; }
    const std::optional<MacOSHealthInfo>& macOSHealth() const { return inputs_.macOSHealth; }

    void setMetric(ChartMetric metric);
    void setRange(ChartRange range);
    /// A newer health report from the system.
    void setMacOSHealth(std::optional<MacOSHealthInfo> health);
    /// Reads the history and the model again.
    void refresh();

    // What it shows, for tests and pictures.
    /// The samples of the current window.
    const std::vector<HistorySample>& windowSamples() const { return window_; }
    const ChartSummary& summary() const { return summary_; }
    /// True while the chart is shown (the window has two samples or more).
    bool showsChart() const;
    HistoryChartView& chartView() const { return *chart_; }
    TextLine& emptyLabel() const { return *empty_; }
    TextLine& rangeText() const { return *rangeText_; }
    TextLine& drainText() const { return *drainText_; }
    MetricButton& metricButton(ChartMetric metric) const;
    RangeMenuButton& rangeMenu() const { return *rangeMenu_; }
    HealthCard& healthCard() const { return *healthCard_; }
    DetailsCard& detailsCard() const { return *detailsCard_; }
    /// How many times the chart was made afresh from the samples.
    int chartBuilds() const { return chartBuilds_; }

protected:
    // The widget's own metric of its paint device stays what it is beside the chart's.
    using QWidget::metric;

private:
    QWidget* makeChartsBlock();
    void refreshChart();
    void refreshCards();
    Date now() const;

    /// What the chart was last made from.
    struct ChartKey {
        ChartWindow window;
        ChartMetric metric;
        ChartRange range;
        std::optional<int> limit;
        bool operator==(const ChartKey&) const = default;
    };

    Inputs inputs_;
    std::vector<HistorySample> window_;
    ChartSummary summary_;
    std::optional<ChartKey> chartKey_;
    /// When the history was last read.
    Date queriedAt_ = Date::distantPast();
    int chartBuilds_ = 0;
    std::array<MetricButton*, 3> metricButtons_{};
    RangeMenuButton* rangeMenu_;
    HistoryChartView* chart_;
    TextLine* empty_;
    TextLine* rangeText_;
    TextLine* drainText_;
    HealthCard* healthCard_;
    DetailsCard* detailsCard_;
};

}  // namespace halvex
