#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "Halvex/Energy/ProcessSort.h"
#include "Halvex/Energy/ProcessUsage.h"
#include "Halvex/Processes/ActiveLimit.h"

class QHBoxLayout;

namespace halvex {

class AppModel;
class Dot;
class ModeChip;
class PillButton;
class ProcessLimits;
class StepSlider;
class TextLine;
class ToggleSwitch;

/// The panel in an open process row that sets the process's own limit: Off,
/// E-cores or a cap on the screen's metric, the cap's step, full speed in front,
/// and a rule made of the limit. It keeps no state but the last refusal: each
/// input redraws it, each action goes to the throttler, and a refused action is
/// told under the chips until the next change.
class LimitEditor final : public QWidget {
    Q_OBJECT

public:
    struct Context {
        AppModel& model;
        ProcessLimits& throttler;
        std::function<void()> openRules;
    };
    struct Input {
        ProcessUsage process;
        ProcessSort sort = ProcessSort::energy;
        /// The limit that covers the process, possibly its app's.
        std::optional<ActiveLimit> limit;
    };

    explicit LimitEditor(Context context, QWidget* parent = nullptr);

    void setInput(Input input);
    /// The limit set on this very process.
    const std::optional<ActiveLimit>& ownLimit() const { return own_; }

    // The actions, as the controls call them.
    void chooseOff();
    void select(ThrottleKind kind);
    /// The slider moved to `position` (a step index).
    void chooseStep(double position);
    void setLiftInFront(bool on);

    // What it shows.
    const std::vector<ModeChip*>& chips() const { return chips_; }
    StepSlider* slider() const { return slider_; }
    QString valueText() const;
    QString noteText() const;
    /// Why the last action was refused; empty once something changed since.
    QString refusalText() const;
    bool showsLiftToggle() const;
    QString statusText() const;
    QColor statusColor() const;
    /// The rule row's texts: its caption and its buttons'.
    QStringList ruleRow() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildChips();
    void apply(const ThrottleSpec& spec);
    void showRefusal(const QString& text);
    void addRule(bool onlyOnBattery);
    /// The slider's steps for the own limit: CPU caps, power caps, or none.
    std::vector<std::int64_t> steps() const;

    Context context_;
    Input input_;
    std::optional<ActiveLimit> own_;
    std::vector<ThrottleKind> kinds_;
    QString refusal_;

    QHBoxLayout* chipRow_;
    std::vector<ModeChip*> chips_;
    TextLine* refusalLine_;
    QWidget* sliderRow_;
    StepSlider* slider_;
    TextLine* value_;
    TextLine* note_;
    QWidget* liftRow_;
    ToggleSwitch* lift_;
    QWidget* statusRow_;
    Dot* statusDot_;
    TextLine* status_;
    QWidget* ruleRow_;
    TextLine* ruleCaption_;
    PillButton* editRules_;
    PillButton* onBattery_;
    PillButton* always_;
};

}  // namespace halvex
