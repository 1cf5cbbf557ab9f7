// The analytics screen's costs over a full week recorded a sample a minute (the
// store's densest): the time from making the screen to its first paint (goal under
// 100 ms), the time of a metric or a range switch to its next paint (goal under
// 50 ms), and the share of one core while it stays open with a new battery reading
// every 0.5 s (goal under 1 %). Runs offscreen; prints each figure.
//
//   bench-AnalyticsPane [seconds open, default 30]

#include "HalvexUI/Analytics/AnalyticsPane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "CoreShare.h"
#include "Halvex/History/HistoryStore.h"
#include "Halvex/Model/AppModel.h"
#include "HalvexUI/Charts/HistoryChartView.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "Support/App/AppModelFixture.h"
#include "Support/App/HistoryFixture.h"

namespace halvex {
namespace {

/// The model over scripted services and a week of history a minute apart.
class Stage final : public test::AppModelFixture {
public:
    Stage() {
        store = test::scriptedHistory(folder.file("support/history.json"), clock, {.days = 7, .gaps = false});
        model().start();
        settle();
    }
    void TestBody() override {}
    AppModel& appModel() { return model(); }
    void pass(double seconds) { clock->advance(seconds); }
    BatterySnapshot readingAt(int percentage) const { return reading(percentage, false); }

    std::shared_ptr<HistoryStore> store;
};

struct Figures {
    std::vector<double> milliseconds;
    double median() {
        std::sort(milliseconds.begin(), milliseconds.end());
        return milliseconds.empty() ? 0 : milliseconds[milliseconds.size() / 2];
    }
    double worst() const {
        return milliseconds.empty() ? 0 : *std::max_element(milliseconds.begin(), milliseconds.end());
    }
};

/// Paints the whole of `window` now (grabbing it: the offscreen platform may not
/// expose a window at once, and a grab always paints).
void paint(QWidget& window) {
    (void)window.grab();
}

/// A window of the dashboard's inner width holding `pane`, painted once.
std::unique_ptr<QWidget> hostAndPaint(AnalyticsPane* pane) {
    auto window = std::make_unique<QWidget>();
    window->setPalette(paletteFor(Appearance::light));
    window->setFixedWidth(296);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pane);
    window->show();
    paint(*window);
    return window;
}

}  // namespace
}  // namespace halvex

int main(int argc, char** argv) {
    using namespace halvex;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: %s [seconds open]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SystemFont::useAsApplicationFont();
    Stage stage;
    std::printf("history: %zu samples over 7 days\n", stage.store->samples().size());

    // First paint, on the seven-day range (every sample drawn) and on the opening 12 hours.
    for (const ChartRange range : {ChartRange::d7, ChartRange::h12}) {
        Figures open;
        for (int round = 0; round < 15; ++round) {
            QElapsedTimer timer;
            timer.start();
            auto* pane =
                new AnalyticsPane({stage.appModel(), stage.store, std::nullopt, ChartMetric::charge, range});
            auto window = hostAndPaint(pane);
            open.milliseconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("open to first paint, %s:   median %.1f ms, worst %.1f ms\n", label(range).c_str(),
                    open.median(), open.worst());
    }

    // Switches, each to its next paint, on the seven-day range.
    auto* pane =
        new AnalyticsPane({stage.appModel(), stage.store, std::nullopt, ChartMetric::charge, ChartRange::d7});
    auto window = hostAndPaint(pane);
    Figures metricSwitch;
    Figures rangeSwitch;
    for (int round = 0; round < 12; ++round) {
        QElapsedTimer timer;
        timer.start();
        pane->setMetric(allChartMetrics[(round + 1) % allChartMetrics.size()]);
        paint(*window);
        metricSwitch.milliseconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        pane->setRange(round % 2 == 0 ? ChartRange::h24 : ChartRange::d7);
        paint(*window);
        rangeSwitch.milliseconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("chart painted %d times in %d switches\n", pane->chartView().renders() - 1, 24);
    std::printf("metric switch to paint:   median %.1f ms, worst %.1f ms\n", metricSwitch.median(),
                metricSwitch.worst());
    std::printf("range switch to paint:    median %.1f ms, worst %.1f ms\n", rangeSwitch.median(),
                rangeSwitch.worst());

    // Open, on the charge chart over 7 days, with a new reading every 0.5 s (recorded
    // into the history as the model's tick does: a sample a minute).
    pane->setMetric(ChartMetric::charge);
    paint(*window);
    const int buildsBefore = pane->chartBuilds();
    int readings = 0;
    QTimer publish;
    QObject::connect(&publish, &QTimer::timeout, [&] {
        stage.pass(0.5);
        BatterySnapshot reading = stage.readingAt(64 - readings / 240);
        reading.voltageVolts = 12.1 + 0.01 * (readings % 7);
        reading.amperageAmps = -0.8 - 0.01 * (readings % 5);
        stage.appModel().snapshot.set(reading);
        stage.store->record(reading);
        ++readings;
    });
    publish.start(500);
    const double share = bench::coreShare(seconds);
    publish.stop();
    std::printf("open %.0f s, %d readings:  %.2f %% of a core, chart drawn afresh %d times\n", seconds,
                readings, share, pane->chartBuilds() - buildsBefore);
    return 0;
}
