#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

class QAction;
class QLabel;

namespace halvex {

class ActionRow;
class PillButton;
class PillMenuButton;

/// The dashboard's actions screen: full charge for a chosen time, discharge to a
/// chosen level on the adapter, and calibration, each started from a trailing
/// control; while one of them runs, a row that says what it does, with a button
/// that stops it. It shows the state it is given and reports every choice
/// through its actions.
class ActionsPane final : public QWidget {
    Q_OBJECT

public:
    /// Full-charge durations in minutes and discharge targets in percent, in menu order.
    static constexpr std::array<int, 3> fullChargeMinutes{60, 120, 240};
    static constexpr std::array<int, 6> dischargeTargets{80, 70, 60, 50, 40, 20};

    /// Everything the screen shows.
    struct State {
        /// A full charge, discharge or calibration runs.
        bool sessionRunning = false;
        /// The running session's title, "Discharging to 60%" for example.
        QString sessionTitle;
        /// While none runs, what the last one's end said: "Discharge finished: Stopped".
        QString endedText;
        bool helperAvailable = false;
        /// The battery's own percentage.
        int batteryPercentage = 0;
        int dischargeFloor = 20;
        bool allowBelowFloor = false;
        bool operator==(const State&) const = default;
    };

    struct Actions {
        std::function<void(int minutes)> startFullCharge;
        std::function<void(int target)> startDischarge;
        std::function<void()> startCalibration;
        std::function<void()> stop;
    };

    explicit ActionsPane(Actions actions, QWidget* parent = nullptr);

    void setState(const State& state);
    const State& state() const { return state_; }

    /// Whether the discharge target `target` can be chosen in `state`: below the
    /// battery's level, and not below the floor unless that is allowed.
    static bool targetAllowed(int target, const State& state);
    /// "Hold for 2h" for 120 minutes.
    static QString durationText(int minutes);

    // The controls, for tests and pictures.
    ActionRow& fullChargeRow() const { return *fullChargeRow_; }
    ActionRow& dischargeRow() const { return *dischargeRow_; }
    ActionRow& calibrateRow() const { return *calibrateRow_; }
    PillMenuButton& durationMenu() const { return *durationMenu_; }
    PillMenuButton& targetMenu() const { return *targetMenu_; }
    PillMenuButton& calibrateButton() const { return *calibrateButton_; }
    /// The menu item of discharge target `index` (in `dischargeTargets` order).
    QAction& targetItem(std::size_t index) const { return *targetItems_.at(index); }
    QAction& durationItem(std::size_t index) const { return *durationItems_.at(index); }
    QWidget& sessionRow() const { return *sessionRow_; }
    QLabel& sessionTitle() const { return *sessionTitle_; }
    PillButton& stopButton() const { return *stopButton_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PillMenuButton* makeDurationMenu();
    PillMenuButton* makeTargetMenu();
    QWidget* makeSessionRow();

    Actions actions_;
    State state_;
    ActionRow* fullChargeRow_ = nullptr;
    ActionRow* dischargeRow_ = nullptr;
    ActionRow* calibrateRow_ = nullptr;
    PillMenuButton* durationMenu_ = nullptr;
    PillMenuButton* targetMenu_ = nullptr;
    PillMenuButton* calibrateButton_ = nullptr;
    std::array<QAction*, fullChargeMinutes.size()> durationItems_{};
    std::array<QAction*, dischargeTargets.size()> targetItems_{};
    QWidget* sessionDivider_ = nullptr;
    QWidget* sessionRow_ = nullptr;
    QLabel* sessionTitle_ = nullptr;
    PillButton* stopButton_ = nullptr;
    /// The trigger the keys were on when the running session started, if they were.
    QPointer<QAbstractButton> startedFrom_;
};

}  // namespace halvex
