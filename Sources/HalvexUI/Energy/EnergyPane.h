#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "Halvex/Energy/EnergyListOrder.h"
#include "HalvexUI/Energy/ProcessRow.h"
#include "Platform/Date.h"

class QLabel;
class QVBoxLayout;

namespace halvex {

class AppModel;
class EnergyMonitor;
class EnergySummaryCard;
class IconButton;
class LinkButton;
class MetricButton;
class ProcessLimits;
class ProcessQuitter;
class ProcessTable;
class TextLine;

/// The dashboard's energy screen: what the processes of this Mac use together,
/// the busiest of them as rows that open onto their details and limits, the
/// metric and grouping, a copy of the list, and the way into the energy rules.
/// It reads what the monitor and the throttler publish and changes only the
/// monitor's sort and grouping; the order while a row is open is its own.
class EnergyPane final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        AppModel& model;
        EnergyMonitor& energy;
        ProcessLimits& throttler;
        ProcessQuitter& quitter;
        /// Where the open row's process is looked up while it is not published.
        const ProcessTable& table;
        const RunningApplications& applications;
        /// The installed memory, in megabytes.
        double installedMB = 0;
        /// Opens the settings window on its energy rules.
        std::function<void()> openRules;
    };

    /// What the list shows.
    enum class Face { loading, empty, listing };

    explicit EnergyPane(Inputs inputs, QWidget* parent = nullptr);
    ~EnergyPane() override;

    /// Takes what the monitor, the throttler and the model publish now.
    void refresh();

    Face face() const { return face_; }
    /// The rows on screen, top to bottom.
    std::vector<ProcessRow*> rows() const;
    ProcessRow* row(Pid pid) const;
    /// Opens or closes the row of `pid`, as a click on its header does.
    void toggle(Pid pid);
    void chooseSort(ProcessSort sort);
    void switchGrouping();
    void copyList();
    const EnergyListOrder& order() const { return order_; }

    EnergySummaryCard& summary() const { return *summary_; }
    MetricButton& metricButton(ProcessSort sort) const;
    /// The grouping button on show: the stack while grouping by apps, the list otherwise.
    IconButton& groupingButton() const;
    IconButton& copyButton() const { return *copy_; }
    LinkButton& rulesButton() const { return *rules_; }
    QString footerStatus() const;
    QString emptyText() const;

private:
    QWidget* makeToolbar();
    QWidget* makeList();
    QWidget* makeFooter();
    void showRows(const std::vector<ProcessUsage>& list, double peak);
    /// Where the keys were in a row of `before` that is not `kept`, puts them on a row that stays.
    void keepKeysInList(const std::vector<ProcessRow*>& before, const std::map<Pid, ProcessRow*>& kept);

    Inputs inputs_;
    ProcessRow::Context rowContext_;
    EnergyListOrder order_;
    Face face_ = Face::loading;
    /// The last publish seen; a change refreshes the open row's remembered figures.
    std::optional<std::optional<Date>> seenUpdate_;

    EnergySummaryCard* summary_;
    std::map<ProcessSort, MetricButton*> metrics_;
    IconButton* groupApps_;
    IconButton* groupProcesses_;
    IconButton* copy_;
    QWidget* skeleton_;
    QLabel* empty_;
    QWidget* listBox_;
    QVBoxLayout* listLayout_;
    std::map<Pid, ProcessRow*> rows_;
    std::vector<QWidget*> separators_;
    TextLine* status_;
    LinkButton* rules_;
};

}  // namespace halvex
