#pragma once

#include <QWidget>
#include <optional>

#include "Halvex/Energy/ProcessSort.h"
#include "Halvex/Energy/ProcessUsage.h"
#include "Halvex/Processes/ActiveLimit.h"

class QLabel;
class QVBoxLayout;

namespace halvex {

class ActionPill;
class TextLine;
class UsageChart;

/// The open part of a process row: the executable's path, the figures, the usage
/// chart, the busiest member processes and the row's actions, with room at the
/// end for the limit editor. It shows; the row decides.
class ProcessDetails final : public QWidget {
    Q_OBJECT

public:
    struct Input {
        ProcessUsage process;
        ProcessSort sort = ProcessSort::energy;
        std::optional<ActiveLimit> limit;
        /// What the row's CPU power costs a full battery per hour, when it can be told.
        std::optional<double> batteryPercentPerHour;
        bool editing = false;
        bool confirmForce = false;
        /// Why the last quit was refused; shown under the actions while not empty.
        std::string refusal;
    };

    explicit ProcessDetails(QWidget* parent = nullptr);

    void setInput(const Input& input);
    /// Places the limit editor under the actions (owned from then on).
    void setEditor(QWidget* editor);

    QLabel* path() const { return path_; }
    UsageChart* chart() const { return chart_; }
    /// The facts as "title: value" lines, in order.
    QStringList facts() const;
    QWidget* batteryFact() const { return batteryFact_; }
    QWidget* busiest() const { return busiest_; }
    ActionPill* copyButton() const { return copy_; }
    ActionPill* limitButton() const { return limit_; }
    ActionPill* quitButton() const { return quit_; }
    ActionPill* forceButton() const { return force_; }
    /// The refusal under the actions; empty while none is shown.
    QString refusalText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPath();
    void setBusiest(const ProcessUsage& process);

    std::optional<std::string> pathText_;
    QLabel* path_;
    TextLine* factValues_[5];
    QWidget* batteryFact_;
    UsageChart* chart_;
    QWidget* busiest_;
    QVBoxLayout* busiestLayout_;
    std::vector<Pid> busiestPids_;
    ActionPill* copy_;
    ActionPill* limit_;
    ActionPill* quit_;
    ActionPill* force_;
    TextLine* refusal_;
    QVBoxLayout* layout_;
};

}  // namespace halvex
