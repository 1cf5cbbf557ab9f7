/*
 * Lays out the calibration controls and history once, then redraws them from the model whenever
 * the engine state, the charge backend or the battery snapshot changes. The buttons only ask the
 * engine to start or stop; they change nothing in the pane themselves. What is shown follows from
 * the engine state that is published afterwards, which refresh() reads as a whole, so the pane
 * holds no calibration state of its own.
 */
#include "HalvexUI/Settings/CalibrationPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Settings/CalibrationSteps.h"
#include "HalvexUI/Settings/DateTexts.h"
#include "HalvexUI/Settings/Footnote.h"
#include "HalvexUI/Settings/FormRows.h"
#include "HalvexUI/Settings/FormSection.h"
#include "HalvexUI/Settings/PaneLayout.h"

namespace halvex {

CalibrationPane::CalibrationPane(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = paneColumn(this);

    auto* cycle = new FormSection;
    steps_ = cycle->add(new CalibrationSteps(std::nullopt, CalibrationSteps::cycle()));
    auto* controls = new QWidget;
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    cancel_ = destructiveButton(QStringLiteral("Cancel calibration"));
    start_ = prominentButton(QStringLiteral("Start calibration"));
    row->addWidget(cancel_);
    row->addWidget(start_);
    row->addStretch(1);
    nextStep_ = plainLabel(QString(), SystemFont::font(13), QPalette::PlaceholderText);
    row->addWidget(nextStep_);
    // The handlers keep a plain pointer to the model, which must therefore outlive the pane.
    AppModel* m = &model;
    connect(start_, &QPushButton::clicked, this, [m] { m->engine().startCalibration(); });
    connect(cancel_, &QPushButton::clicked, this, [m] { m->engine().stopCalibration(); });
    cycle->add(controls);
    cycle->setFooter(new Footnote(QStringLiteral(
        "Calibration re-trains the battery gauge's estimate. It does not repair physical battery "
        "wear. Keep the charger connected for the whole cycle; it can take several hours.")));
    column->addWidget(cycle);

    auto* history = new FormSection(QStringLiteral("History"));
    last_ = history->add(new ValueRow(QStringLiteral("Last calibrated")));
    now_ = history->add(new ValueRow(QStringLiteral("Battery now")));
    column->addWidget(history);

    // Bound after every row exists, because refresh() uses all the widget pointers without a null
    // check.
    ModelBinding::bind(
        this, {subscribeTo(model.engineState), subscribeTo(model.backend), subscribeTo(model.snapshot)},
        [this] { refresh(); });
}

void CalibrationPane::refresh() {
    const EngineState& engine = model_.engineState.get();
    const EngineMode::Kind kind = engine.mode.kind();
    const bool calibrating = kind == EngineMode::Kind::calibration;
    const Calendar& calendar = *model_.services().calendar;

    // The phase is read only while the mode is calibration; in any other mode no step is marked.
    steps_->setCurrent(calibrating ? std::optional<CalibrationPhase>(engine.mode.phase()) : std::nullopt);
    // Cancel and Start swap places: exactly one of them is shown at a time.
    cancel_->setVisible(calibrating);
    start_->setVisible(!calibrating);
    // Starting needs a backend that can control charging, and must not cut into a full charge or a
    // discharge already under way.
    start_->setEnabled(model_.backend.get() != ChargeBackendKind::none && kind != EngineMode::Kind::topUp &&
                       kind != EngineMode::Kind::discharging);
    // Both conditions are needed: the deadline is optional and is dereferenced below, and one that
    // is set outside calibration is not a next step.
    const bool showNext = calibrating && engine.sessionDeadline;
    nextStep_->setVisible(showNext);
    nextStep_->setText(showNext
                           ? QStringLiteral("Next step ") + timeOfDayText(calendar, *engine.sessionDeadline)
                           : QString());
    // Without a recorded calibration the optional is empty and the row reads "Never".
    last_->setValue(engine.calibratedAt ? dateTimeText(calendar, *engine.calibratedAt)
                                        : QStringLiteral("Never"));
    now_->setValue(QString::number(model_.snapshot.get().percentage) + QLatin1Char('%'));
}

}  // namespace halvex
