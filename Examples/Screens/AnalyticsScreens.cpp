/*
 * Renders the analytics pane from scripted history and battery readings and saves the results as
 * pictures. A stage holds the model, the history store and the last published reading; paneSheet
 * builds captioned panes from that stage and grabs them as one image. The system's health report
 * is passed separately, so it has to be chosen to match the reading. A published reading stays in
 * force for later sheets of the same stage, which makes the order of the pictures matter.
 */
#include <QCoreApplication>
#include <memory>

#include "Examples/Screens/Pictures.h"
#include "Examples/Screens/Sheet.h"
#include "Halvex/History/HistoryStore.h"
#include "HalvexUI/Analytics/AnalyticsPane.h"
#include "Support/App/AppModelFixture.h"
#include "Support/App/HistoryFixture.h"

namespace halvex {
namespace {

/// The model over scripted services at one moment, with a scripted history, for the analytics pictures.
class AnalyticsStage final : public test::AppModelFixture {
public:
    // With empty set, the script is ignored and the store stays null, so panes receive no store at
    // all instead of one without samples.
    explicit AnalyticsStage(const test::HistoryScript& script, bool empty = false) {
        if (!empty) store = test::scriptedHistory(folder.file("support/history.json"), clock, script);
        model().start();
        settle();
        changeSettings([](AppSettings& s) {
            s.policy.limitEnabled = true;
            s.policy.upperLimit = 80;
        });
        // Published after the limit is set: the good reading of 80 percent sits exactly at the
        // upper limit of 80.
        publishReading(snapshot(true));
    }
    // GoogleTest leaves TestBody pure virtual; this empty body lets the fixture be created as an
    // ordinary object outside a test.
    void TestBody() override {}

    /// The reading the cards show: on the adapter, or on battery with a worn pack.
    BatterySnapshot snapshot(bool good) const {
        BatterySnapshot s = reading(good ? 80 : 47, good, false);
        s.voltageVolts = good ? 12.94 : 11.62;
        // Negative means discharging: on battery 11.62 V at 1.418 A is a draw of about 16.5 W. At
        // the limit no current flows.
        s.amperageAmps = good ? 0.0 : -1.418;
        s.remainingCapacitymAh = good ? 3506 : 1452;
        s.hardwarePercentage = good ? 80.4 : 46.7;
        s.adapterWatts = good ? std::optional<int>(96) : std::nullopt;
        s.designCapacitymAh = 4563;
        // The capacities must agree with the percentages around them. Good: 4382 / 4563 is 96.0
        // percent health and 3506 / 4382 is 80 percent charge. Worn: 3090 / 4563 is 67.7 and 1452
        // / 3090 is 47.
        s.fullChargeCapacitymAh = good ? 4382 : 3090;
        s.cycleCount = good ? 214 : 1043;
        s.healthPercent = good ? 96.0 : 67.7;
        return s;
    }
    void show(bool good) { publishReading(snapshot(good)); }

    AnalyticsPane* pane(ChartMetric metric, ChartRange range, std::optional<MacOSHealthInfo> health) {
        return new AnalyticsPane({model(), store, std::move(health), metric, range});
    }

    std::shared_ptr<HistoryStore> store;
};

// Both reports repeat the snapshot's figures, with health rounded (67.7 becomes 68) and the same
// cycle counts; change them together.
const MacOSHealthInfo goodHealth{96, "Normal", 214};
const MacOSHealthInfo poorHealth{68, "Service Recommended", 1043};

/// The pane at the dashboard's inner width (296).
QImage paneSheet(AnalyticsStage& stage, Appearance appearance,
                 std::initializer_list<std::tuple<QString, ChartMetric, ChartRange>> panes,
                 const std::optional<MacOSHealthInfo>& health) {
    Sheet sheet(appearance, 296 + 28);
    for (const auto& [caption, metric, range] : panes) sheet.add(caption, stage.pane(metric, range, health));
    return sheet.grab();
}

QString metricName(ChartMetric metric) {
    // The length is passed explicitly, so the text needs no terminating zero. Lower case is for
    // file names; captions keep the original spelling.
    return QString::fromUtf8(rawValue(metric).data(), static_cast<int>(rawValue(metric).size())).toLower();
}

}  // namespace

void analyticsScreens(Pictures& pictures) {
    AnalyticsStage week({});
    for (const ChartMetric metric : allChartMetrics) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            // Only power is drawn in both appearances; the other metrics get a light picture
            // alone.
            if (appearance == Appearance::dark && metric != ChartMetric::power) continue;
            const QString name = metricName(metric);
            const QString word = QString::fromStdString(std::string(rawValue(metric)));
            pictures.save(
                paneSheet(week, appearance,
                          {{word + " over 3 hours", metric, ChartRange::h3},
                           {word + " over 12 hours (the screen opens here)", metric, ChartRange::h12},
                           {word + " over 24 hours", metric, ChartRange::h24},
                           {word + " over 7 days: charge cycles, a hot afternoon, two gaps", metric,
                            ChartRange::d7}},
                          goodHealth),
                QStringLiteral("analytics-") + name + QStringLiteral("-") + appearanceName(appearance));
        }
    }

    AnalyticsStage empty({}, true);
    pictures.save(
        paneSheet(empty, Appearance::light,
                  {{"An empty history, no report from the system yet", ChartMetric::charge, ChartRange::h12}},
                  std::nullopt),
        QStringLiteral("analytics-empty-light"));

    // One day fills the 24 hour range but only about a seventh of the 7 day range.
    AnalyticsStage oneDay({.days = 1, .gaps = false});
    pictures.save(
        paneSheet(oneDay, Appearance::light,
                  {{"A history of one day over 7 days", ChartMetric::charge, ChartRange::d7},
                   {"A history of one day over 24 hours", ChartMetric::temperature, ChartRange::h24}},
                  goodHealth),
        QStringLiteral("analytics-one-day-light"));

    week.show(true);
    pictures.save(
        paneSheet(week, Appearance::light,
                  {{"Health good: the system reports 96, Normal", ChartMetric::charge, ChartRange::h3}},
                  goodHealth),
        QStringLiteral("analytics-health-good-light"));
    // Replaces the good reading for this stage, so any later picture that needs the good one must
    // call show(true) first.
    week.show(false);
    pictures.save(paneSheet(week, Appearance::light,
                            {{"Health poor: 68, Service Recommended, 1043 cycles, on battery",
                              ChartMetric::charge, ChartRange::h3}},
                            poorHealth),
                  QStringLiteral("analytics-health-poor-light"));
}

}  // namespace halvex
