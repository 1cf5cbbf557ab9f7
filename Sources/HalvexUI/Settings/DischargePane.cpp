/*
 * Builds the discharge settings once, then keeps them current through a single refresh. Clicks go
 * straight to the engine or the model, and the safety rows write through policy bindings; none of
 * them updates the widgets here. The display follows when settings, snapshot, engine state or
 * helper availability change, and refresh then works out from these which targets can be chosen
 * and whether the helper notice and Stop are shown.
 */
#include "HalvexUI/Settings/DischargePane.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QString>

#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/Settings/Footnote.h"
#include "HalvexUI/Settings/FormRows.h"
#include "HalvexUI/Settings/FormSection.h"
#include "HalvexUI/Settings/HelperRequiredRow.h"
#include "HalvexUI/Settings/PaneLayout.h"
#include "HalvexUI/Settings/StepperRow.h"
#include "HalvexUI/Views/AccessibleTexts.h"
#include "HalvexUI/Views/PillButton.h"

namespace halvex {

DischargePane::DischargePane(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = paneColumn(this);

    auto* helper = new FormSection;
    helperRow_ = helper->add(new HelperRequiredRow(
        model, QStringLiteral("Discharge cuts the adapter input through the SMC, which needs the helper.")));
    helperSection_ = helper;
    column->addWidget(helper);

    auto* start = new FormSection(QStringLiteral("Discharge to"));
    auto* row = new QWidget;
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    // The click handlers copy this pointer, so the model has to outlive the pane.
    AppModel* m = &model;
    for (const int target : targets) {
        auto* button = new PillButton(QString::number(target) + QLatin1Char('%'), PillButton::Role::bordered);
        // Read as what it does: a bare "60%" could be a limit as well.
        button->setAccessibleName(QStringLiteral("Discharge to %1%").arg(target));
        // The below-floor permission is read at the click, not when the button is made, so a
        // change to the switch counts for the next discharge without rebuilding the row.
        connect(button, &QPushButton::clicked, this, [m, target] {
            m->engine().startDischarge(target, m->settings.get().policy.allowBelowFloor);
        });
        buttons->addWidget(button);
        // Kept in the order of targets: refresh pairs button i with target i.
        buttons_.push_back(button);
    }
    // The stretch takes up the spare width, so Stop sits at the trailing edge and the targets keep
    // their place when it appears or goes.
    buttons->addStretch(1);
    stop_ = destructiveButton(QStringLiteral("Stop"));
    connect(stop_, &QPushButton::clicked, this, [m] { m->stopActiveSession(); });
    buttons->addWidget(stop_);
    start->add(row);
    start->setFooter(new Footnote(QStringLiteral(
        "Stops at the target, at the safety floor, when you unplug, or before the Mac sleeps.")));
    column->addWidget(start);

    auto* safety = new FormSection(QStringLiteral("Safety"));
    floor_ = safety->add(
        new StepperRow(QStringLiteral("Never go below"),
                       policyField(model, &ChargePolicy::dischargeFloor, &AppModel::setDischargeFloor), 5, 95,
                       5, percentPage));
    belowFloor_ = safety->add(new ToggleRow(
        QStringLiteral("Allow discharging below the floor"),
        QStringLiteral("Deep discharges wear the battery faster. The helper still refuses targets under 5%."),
        policyField(model, &ChargePolicy::allowBelowFloor, &AppModel::setAllowBelowFloor)));
    beforeSleep_ = safety->add(new ToggleRow(
        QStringLiteral("Stop before sleep"),
        policyField(model, &ChargePolicy::autoStopDischargeOnSleep, &AppModel::setAutoStopDischargeOnSleep)));
    column->addWidget(safety);

    // Bound last, because refresh dereferences the rows and buttons made above. The four
    // subscriptions are the values refresh reads; a new input there needs its own subscription, or
    // the pane shows it late.
    ModelBinding::bind(this,
                       {subscribeTo(model.settings), subscribeTo(model.snapshot),
                        subscribeTo(model.engineState), subscribeTo(model.helperAvailable)},
                       [this] { refresh(); });
}

void DischargePane::refresh() {
    const ChargePolicy& policy = model_.settings.get().policy;
    const bool helper = model_.helperAvailable.get();
    const bool session = model_.engineState.get().isBusy();
    const int percentage = model_.snapshot.get().percentage;

    helperSection_->setVisible(!helper);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setEnabled(targetEnabled(targets[i], helper, session, percentage, policy.allowBelowFloor,
                                              policy.dischargeFloor));
    }
    stop_->setVisible(session);
    // A bare "Stop" says nothing of what it ends: the session is its description.
    updateAccessibleDescription(
        *stop_, session ? QString::fromStdString(model_.engineState.get().mode.title()) : QString());
    // The floor row is handed its text, while the two switches fetch their values through their
    // own bindings.
    floor_->refresh(QString::number(policy.dischargeFloor) + QLatin1Char('%'));
    belowFloor_->refresh();
    beforeSleep_->refresh();
}

bool DischargePane::targetEnabled(int target, bool helperAvailable, bool sessionRunning, int percentage,
                                  bool allowBelowFloor, int floor) {
    // The target must lie strictly below the charge, but may equal the floor. At 65% with a floor
    // of 50, and with the helper available and no session running, 80 and 70 are off, 60 and 50
    // are on, and 40 and 20 are on only if going below the floor is allowed.
    return helperAvailable && !sessionRunning && target < percentage && (allowBelowFloor || target >= floor);
}

}  // namespace halvex
