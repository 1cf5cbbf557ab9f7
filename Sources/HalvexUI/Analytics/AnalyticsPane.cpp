/*
 * Builds the analytics screen and keeps it in step with the history store, the battery snapshot
 * and the settings. Data flows one way: refresh() queries the store into the cached window and
 * summary, then updates chart and cards from them and the model. The lighter paths, refreshChart()
 * and refreshCards(), work from that cache and the model without touching the store. The chart is
 * rebuilt only when its key differs from the last one.
 */
#include "HalvexUI/Analytics/AnalyticsPane.h"

#include <QHBoxLayout>
#include <QString>
#include <QVBoxLayout>

#include "Halvex/History/ChartMetric.h"
#include "Halvex/History/ChartRange.h"
#include "Halvex/History/HistoryStore.h"
#include "Halvex/Model/AppModel.h"
#include "HalvexUI/Analytics/AnalyticsCards.h"
#include "HalvexUI/Analytics/DetailsCard.h"
#include "HalvexUI/Analytics/HealthCard.h"
#include "HalvexUI/Analytics/RangeMenuButton.h"
#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/Charts/HistoryChartView.h"
#include "HalvexUI/Popover/TextLine.h"
#include "HalvexUI/Views/AccessibleTexts.h"
#include "HalvexUI/Views/ChoiceGroup.h"
#include "HalvexUI/Views/MetricButton.h"
#include "HalvexUI/Views/Surface.h"

namespace halvex {
namespace {

constexpr double textPoints = 10.5;

/// The subscription to the store's observer list.
Subscribe subscribeToStore(const std::shared_ptr<HistoryStore>& store) {
    // Both lambdas hold the store by shared pointer, so it stays alive until the observer has been
    // removed. Without a store, the subscription never fires and ending it does nothing.
    return [store](std::function<void()> changed) -> Unsubscribe {
        if (!store) return [] {};
        const std::size_t token = store->addObserver(std::move(changed));
        return [store, token] { store->removeObserver(token); };
    };
}

// The line is hidden as well as emptied when there is no text.
void showText(TextLine& line, const std::optional<std::string>& text) {
    line.setPlain(QString::fromStdString(text.value_or(std::string())));
    line.setVisible(text.has_value());
}

}  // namespace

AnalyticsPane::AnalyticsPane(Inputs inputs, QWidget* parent)
    : QWidget(parent),
      inputs_(std::move(inputs)),
      healthCard_(new HealthCard),
      detailsCard_(new DetailsCard) {
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);
    // Comes before the bindings below, because the refresh methods write through the widget
    // pointers that makeChartsBlock() sets.
    body->addWidget(makeChartsBlock());
    body->addWidget(healthCard_);
    body->addWidget(detailsCard_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The history is read again when the store records, and otherwise at most
    // once per recording interval as time moves the window on: copying a week of
    // samples for every battery reading (twice a second) would be most of the
    // screen's cost. Readings refresh the cards; the settings, the limit's rule.
    AppModel& model = inputs_.model;
    ModelBinding::bind(this, {subscribeToStore(inputs_.history)}, [this] { refresh(); });
    ModelBinding::bind(this, {subscribeTo(model.snapshot)}, [this] {
        const double sinceQuery = now() - queriedAt_;
        // A negative gap means that the clock was set back; without that test the history would go
        // unread until the clock had caught up with queriedAt_. As queriedAt_ starts in the
        // distant past, a reading that comes before any refresh() does the full one.
        if (sinceQuery >= HistoryStore::sampleSpacing || sinceQuery < 0) {
            refresh();
        } else {
            refreshCards();
        }
    });
    // Settings change no samples, so the store is not queried. A setting other than the limit
    // leaves the chart key equal and nothing is rebuilt.
    ModelBinding::bind(this, {subscribeTo(model.settings)}, [this] { refreshChart(); });
}

AnalyticsPane::~AnalyticsPane() = default;

// Returns a block without a parent, which the caller has to put into a layout to give it an owner.
// On the way it sets the pointers to the buttons, the menu, the chart and the text lines, and it
// reads the initial metric and range from inputs_, which therefore has to be filled first.
QWidget* AnalyticsPane::makeChartsBlock() {
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(4);
    // The metrics are one choice: a reader hears them as one group, each with its state.
    auto* metrics = new ChoiceGroup(QStringLiteral("Chart"));
    auto* metricRow = new QHBoxLayout(metrics);
    metricRow->setContentsMargins(0, 0, 0, 0);
    metricRow->setSpacing(4);
    // metricButtons_ runs parallel to allChartMetrics, and its three slots are the most metrics
    // this loop may meet.
    for (std::size_t index = 0; index < allChartMetrics.size(); ++index) {
        const ChartMetric metric = allChartMetrics[index];
        auto* button = new MetricButton(QString::fromUtf8(rawValue(metric).data(), rawValue(metric).size()));
        // The metric is captured by value, as the loop variable is gone by the time of a click.
        connect(button, &QAbstractButton::clicked, this, [this, metric] { setMetric(metric); });
        metricButtons_[index] = button;
        metricRow->addWidget(button, 0, Qt::AlignVCenter);
    }
    header->addWidget(metrics, 0, Qt::AlignVCenter);
    header->addStretch(1);
    rangeMenu_ = new RangeMenuButton(inputs_.range, [this](ChartRange range) { setRange(range); });
    header->addWidget(rangeMenu_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    chart_ = new HistoryChartView;
    column->addWidget(chart_);
    empty_ = new TextLine(SystemFont::font(textPoints), TextLine::Tone::secondary);
    empty_->setPlain(QString::fromUtf8(emptyText));
    empty_->setAlignment(Qt::AlignCenter);
    // At least as tall as the chart it stands in for, so that the card does not collapse while
    // samples are too few.
    empty_->setMinimumHeight(HistoryChartView::chartHeight);
    empty_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(empty_);

    auto* block = new QWidget;
    auto* blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(0, 0, 0, 0);
    blockColumn->setSpacing(8);
    blockColumn->addWidget(new Surface(10, 14, inner));

    auto* summary = new QHBoxLayout;
    summary->setContentsMargins(4, 0, 4, 0);
    summary->setSpacing(4);
    rangeText_ = new TextLine(SystemFont::font(textPoints), TextLine::Tone::secondary);
    drainText_ = new TextLine(SystemFont::font(textPoints), TextLine::Tone::secondary);
    summary->addWidget(rangeText_);
    summary->addStretch(1);
    summary->addWidget(drainText_);
    blockColumn->addLayout(summary);

    // Marks the initial choice here, since setMetric() returns early for the metric already in
    // force.
    for (std::size_t index = 0; index < allChartMetrics.size(); ++index) {
        metricButtons_[index]->setChosen(allChartMetrics[index] == inputs_.metric);
    }
    return block;
}

MetricButton& AnalyticsPane::metricButton(ChartMetric metric) const {
    for (std::size_t index = 0; index < allChartMetrics.size(); ++index) {
        if (allChartMetrics[index] == metric) return *metricButtons_[index];
    }
    // A metric outside the list gets the first button, as the reference has to name some button.
    return *metricButtons_[0];
}

void AnalyticsPane::setMetric(ChartMetric metric) {
    if (metric == inputs_.metric) return;
    inputs_.metric = metric;
    for (std::size_t index = 0; index < allChartMetrics.size(); ++index) {
        metricButtons_[index]->setChosen(allChartMetrics[index] == metric);
    }
    // The same samples serve every metric, so only the chart is redone, from the cached window.
    refreshChart();
}

void AnalyticsPane::setRange(ChartRange range) {
    if (range == inputs_.range) return;
    inputs_.range = range;
    // The menu is told too, because the range can also be set from outside it.
    rangeMenu_->setRange(range);
    // Another range covers other samples, so unlike a new metric it needs a new query.
    refresh();
}

void AnalyticsPane::setMacOSHealth(std::optional<MacOSHealthInfo> health) {
    inputs_.macOSHealth = std::move(health);
    // The report feeds only the health card; chart and samples stay as they are.
    refreshCards();
}

bool AnalyticsPane::showsChart() const {
    // Zero or one sample gives no span of time to draw over, so the empty text shows instead.
    return window_.size() > 1;
}

Date AnalyticsPane::now() const {
    const auto& clock = inputs_.model.services().clock;
    // Falls back to the system clock when the model's services carry none.
    return clock ? clock->now() : SystemClock::shared()->now();
}

void AnalyticsPane::refresh() {
    const auto& store = inputs_.history;
    // Stamped even without a store, so that the readings that follow take the light path until the
    // spacing has passed.
    queriedAt_ = now();
    window_ = store ? store->samples(halvex::window(inputs_.range)) : std::vector<HistorySample>();
    // The drain rate is asked for over its own fixed window, whichever range is chosen.
    summary_ = ChartSummary::of(
        window_, store ? store->dischargeRatePerHour(ChartSummary::drainWindow) : std::nullopt);
    showText(*rangeText_, summary_.range);
    showText(*drainText_, summary_.drain);
    // Has to follow the assignment of window_, which decides both whether the chart shows and what
    // it is made from.
    refreshChart();
    refreshCards();
}

void AnalyticsPane::refreshChart() {
    const bool chart = showsChart();
    chart_->setVisible(chart);
    empty_->setVisible(!chart);
    // The key and the last chart are kept while hidden, so if the same window returns, the chart
    // is shown again without a rebuild.
    if (!chart) return;
    // Read by what it draws over which time, as the buttons above it name them.
    updateAccessibleName(
        *chart_,
        QString::fromUtf8(rawValue(inputs_.metric).data(), qsizetype(rawValue(inputs_.metric).size())) +
            QStringLiteral(" chart, ") + QString::fromStdString(label(inputs_.range)));
    // The window enters the key in the condensed form ChartWindow::of gives, not as a copy of the
    // samples. Only the latest key is remembered: going from charge to power and back builds the
    // chart twice.
    const ChartKey key{ChartWindow::of(window_), inputs_.metric, inputs_.range,
                       chartLimit(inputs_.model.settings.get().policy)};
    if (chartKey_ == key) return;
    chartKey_ = key;
    const auto& calendar = inputs_.model.services().calendar;
    // The fallback calendar has to live until make() returns. The cast gives both branches the
    // base type, so the chosen calendar is passed by reference.
    const LocalCalendar local;
    chart_->setChart(HistoryChart::make(window_, key.metric, key.range, key.limit,
                                        calendar ? static_cast<const Calendar&>(*calendar) : local));
    ++chartBuilds_;
}

void AnalyticsPane::refreshCards() {
    const BatterySnapshot& snapshot = inputs_.model.snapshot.get();
    healthCard_->set(AnalyticsCards::health(inputs_.macOSHealth, snapshot));
    detailsCard_->set(AnalyticsCards::details(snapshot));
}

}  // namespace halvex
