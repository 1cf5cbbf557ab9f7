#include "HalvexUI/Popover/ActionsPane.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PillMenuButton.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Popover/ProgressSpinner.h"
#include "HalvexUI/Views/AccessibleTexts.h"
#include "HalvexUI/Views/ActionRow.h"
#include "HalvexUI/Views/Announcement.h"
#include "HalvexUI/Views/Chip.h"
#include "HalvexUI/Views/DurationText.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/Surface.h"

namespace halvex {
namespace {

/// The divider between rows: inset on its leading side to start under the row's text.
QWidget* rowDivider() {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(42, 0, 0, 0);
    layout->addWidget(new DividerLine);
    return holder;
}

}  // namespace

ActionsPane::ActionsPane(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    durationMenu_ = makeDurationMenu();
    fullChargeRow_ =
        new ActionRow(QStringLiteral("arrow.up.to.line"), Palette::green(), QStringLiteral("Full charge"),
                      QStringLiteral("Charge to 100% once"), durationMenu_);
    targetMenu_ = makeTargetMenu();
    dischargeRow_ = new ActionRow(QStringLiteral("arrow.down.to.line"), Palette::orange(),
                                  QStringLiteral("Discharge"), QString(), targetMenu_);
    calibrateButton_ = new PillMenuButton(QStringLiteral("Start"), Palette::violet(), nullptr);
    // Three buttons read "Start": each says to a reader what it starts.
    calibrateButton_->setAccessibleName(QStringLiteral("Start calibration"));
    connect(calibrateButton_, &QAbstractButton::clicked, this, [this] {
        if (actions_.startCalibration) actions_.startCalibration();
    });
    calibrateRow_ = new ActionRow(QStringLiteral("arrow.triangle.2.circlepath"), Palette::violet(),
                                  QStringLiteral("Calibrate"),
                                  QStringLiteral("Full cycle to re-train the gauge"), calibrateButton_);
    layout->addWidget(fullChargeRow_);
    layout->addWidget(rowDivider());
    layout->addWidget(dischargeRow_);
    layout->addWidget(rowDivider());
    layout->addWidget(calibrateRow_);
    sessionDivider_ = rowDivider();
    layout->addWidget(sessionDivider_);
    sessionRow_ = makeSessionRow();
    layout->addWidget(sessionRow_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Every control starts from the state, not from its own defaults.
    state_.batteryPercentage = -1;
    setState(State{});
}

PillMenuButton* ActionsPane::makeDurationMenu() {
    auto* menu = new QMenu;
    for (std::size_t i = 0; i < fullChargeMinutes.size(); ++i) {
        const int minutes = fullChargeMinutes[i];
        durationItems_[i] = menu->addAction(durationText(minutes), this, [this, minutes] {
            if (actions_.startFullCharge) actions_.startFullCharge(minutes);
        });
    }
    auto* button = new PillMenuButton(QStringLiteral("Start"), Palette::green(), menu);
    button->setAccessibleName(QStringLiteral("Start full charge"));
    return button;
}

PillMenuButton* ActionsPane::makeTargetMenu() {
    auto* menu = new QMenu;
    for (std::size_t i = 0; i < dischargeTargets.size(); ++i) {
        const int target = dischargeTargets[i];
        targetItems_[i] = menu->addAction(QStringLiteral("To %1%").arg(target), this, [this, target] {
            if (actions_.startDischarge) actions_.startDischarge(target);
        });
    }
    auto* button = new PillMenuButton(QStringLiteral("Start"), Palette::orange(), menu);
    button->setAccessibleName(QStringLiteral("Start discharge"));
    return button;
}

QWidget* ActionsPane::makeSessionRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(new ProgressSpinner, 0, Qt::AlignVCenter);
    sessionTitle_ = plainLabel(QString(), SystemFont::font(11.5, FontWeight::medium));
    layout->addWidget(sessionTitle_, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    stopButton_ = new PillButton(QStringLiteral("Stop"), Palette::red(), false);
    connect(stopButton_, &QAbstractButton::clicked, this, [this] {
        if (actions_.stop) actions_.stop();
    });
    layout->addWidget(stopButton_, 0, Qt::AlignVCenter);
    return row;
}

bool ActionsPane::targetAllowed(int target, const State& state) {
    return target < state.batteryPercentage && (target >= state.dischargeFloor || state.allowBelowFloor);
}

QString ActionsPane::durationText(int minutes) {
    return QStringLiteral("Hold for ") + formatMinutes(minutes);
}

void ActionsPane::setState(const State& state) {
    if (state == state_) return;
    const State before = state_;
    state_ = state;
    const bool idle = !state.sessionRunning;
    // A session that starts turns off the trigger the keys are on, and one that ends takes
    // its Stop away: Qt would hand the keys on to the next control there is, the screen's
    // Back. They go to what takes the place: Stop, and then the trigger that started it.
    QWidget* focus = QApplication::focusWidget();
    const bool keysOnTrigger =
        focus && (focus == durationMenu_ || focus == targetMenu_ || focus == calibrateButton_);
    const bool keysOnStop = focus == stopButton_;
    if (state.sessionRunning) {
        sessionDivider_->setVisible(true);
        sessionRow_->setVisible(true);
        if (keysOnTrigger) {
            startedFrom_ = static_cast<QAbstractButton*>(focus);
            stopButton_->setFocus(Qt::OtherFocusReason);
        }
    }
    durationMenu_->setEnabled(idle);
    dischargeRow_->setTexts(QStringLiteral("Discharge"),
                            state.helperAvailable ? QStringLiteral("Run on battery while plugged in")
                                                  : QStringLiteral("Needs the helper"));
    targetMenu_->setEnabled(idle && state.helperAvailable);
    for (std::size_t i = 0; i < dischargeTargets.size(); ++i)
        targetItems_[i]->setEnabled(targetAllowed(dischargeTargets[i], state));
    calibrateButton_->setEnabled(idle);
    if (idle && keysOnStop) {
        QAbstractButton* trigger = startedFrom_ && startedFrom_->isEnabled()
                                       ? startedFrom_.data()
                                       : static_cast<QAbstractButton*>(durationMenu_);
        trigger->setFocus(Qt::OtherFocusReason);
    }
    sessionDivider_->setVisible(state.sessionRunning);
    sessionRow_->setVisible(state.sessionRunning);
    sessionTitle_->setText(state.sessionTitle);
    // A bare "Stop" says nothing of what it ends: the session is its description.
    updateAccessibleDescription(*stopButton_, state.sessionTitle);
    // What the session row now says, heard as it changes: the start, and each phase after it.
    if (state.sessionRunning && state.sessionTitle != before.sessionTitle)
        Announcement::announce(*this, state.sessionTitle);
    // And its end, which otherwise shows only as the row going (and the keys, where they
    // were on Stop, coming back to a trigger).
    if (before.sessionRunning && !state.sessionRunning) Announcement::announce(*this, state.endedText);
}

void ActionsPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Surface::paintCard(painter, QRectF(rect()), 14, primaryColor(appearanceOf(*this)));
}

}  // namespace halvex
