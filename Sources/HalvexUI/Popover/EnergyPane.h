#pragma once

#include <QWidget>
#include <functional>

namespace halvex {

class AppModel;
class PillButton;
class ProcessLimits;

/// The dashboard's per-process energy screen. For now the way into the energy
/// rules and placeholder rows, until the process list takes its place.
class EnergyPane final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        AppModel& model;
        ProcessLimits& throttler;
        /// Opens the settings window on its energy rules.
        std::function<void()> openRules;
    };

    explicit EnergyPane(Inputs inputs, QWidget* parent = nullptr);

    PillButton& rulesButton() const { return *rules_; }
    /// "Rules" without saved rules, else "Rules (n)".
    static QString rulesText(std::size_t savedRules);

private:
    Inputs inputs_;
    PillButton* rules_;
};

}  // namespace halvex
