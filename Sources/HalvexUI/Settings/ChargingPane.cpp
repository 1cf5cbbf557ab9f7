/*
 * Builds the charging settings as four sections and keeps them in step with the model. Controls
 * write to the model through bindings or callbacks, and refresh() carries published values back
 * into the rows, the slider, the presets and the footers. Any change to the settings, snapshot,
 * backend, helper availability or native limit status runs the whole refresh, so values that
 * depend on each other, such as the limit and the highest resume level, are updated together. The
 * static text functions depend only on their arguments.
 */
#include "HalvexUI/Settings/ChargingPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Settings/Footnote.h"
#include "HalvexUI/Settings/FormRows.h"
#include "HalvexUI/Settings/FormSection.h"
#include "HalvexUI/Settings/PaneLayout.h"
#include "HalvexUI/Settings/StepperRow.h"
#include "HalvexUI/Views/Announcement.h"
#include "HalvexUI/Views/DurationText.h"
#include "HalvexUI/Views/LimitSlider.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/PresetBar.h"
#include "HalvexUI/Views/TintedLabel.h"

namespace halvex {

// The click handlers and callbacks keep a pointer to the model, so the model must outlive the
// pane.
ChargingPane::ChargingPane(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = paneColumn(this);

    auto* limit = new FormSection(QStringLiteral("Charge limit"));
    limit_ = limit->add(
        new ToggleRow(QStringLiteral("Limit charging"),
                      policyField(model, &ChargePolicy::limitEnabled, &AppModel::setLimitEnabled)));
    limit->add(limitBlock());
    // Footers whose words depend on the backend start empty and get their text in refresh().
    limitFooter_ = new Footnote(QString());
    limit->setFooter(limitFooter_);
    column->addWidget(limit);

    auto* drift = new FormSection(QStringLiteral("Drift"));
    drift_ =
        drift->add(new ToggleRow(QStringLiteral("Drift before recharging"),
                                 policyField(model, &ChargePolicy::sailingEnabled, &AppModel::setSailing)));
    // The range 20 to 79 is only the starting one; refresh() moves its upper end with the charge
    // limit.
    resumeAt_ = drift->add(new StepperRow(
        QStringLiteral("Resume charging at"),
        policyField(model, &ChargePolicy::lowerLimit, &AppModel::setLowerLimit), 20, 79, 1, percentPage));
    driftFooter_ = new Footnote(QString());
    drift->setFooter(driftFooter_);
    column->addWidget(drift);

    auto* full = new FormSection(QStringLiteral("Full charge"));
    // Stored in minutes and changed in quarter hours, from 15 minutes up to 480, which is eight
    // hours. The setting lies outside the charge policy, so it has its own getter and setter here.
    holdFor_ =
        full->add(new StepperRow(QStringLiteral("Hold at 100% for"),
                                 binding<int>(
                                     model, [](const AppModel& m) { return m.settings.get().topUpMinutes; },
                                     [](AppModel& m, int minutes) { m.setTopUpMinutes(minutes); }),
                                 15, 480, 15, minutesPage));
    full->setFooter(new Footnote(QStringLiteral(
        "Full charge goes to 100% once, for a long trip, then restores your limit automatically.")));
    column->addWidget(full);

    auto* path = new FormSection(QStringLiteral("Control path"));
    backend_ = path->add(new ValueRow(QStringLiteral("Backend")));
    native_ = path->add(new ValueRow(QStringLiteral("macOS reports")));
    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    reapply_ = new PillButton(QStringLiteral("Re-apply now"), PillButton::Role::bordered);
    handBack_ = new PillButton(QStringLiteral("Hand control back to macOS"), PillButton::Role::bordered);
    for (QPushButton* button : {reapply_, handBack_}) row->addWidget(button);
    row->addStretch(1);
    AppModel* m = &model;
    // The order matters: the engine reasserts its control first, then the power snapshot is
    // refreshed, and the tick runs last, after both.
    connect(reapply_, &QPushButton::clicked, this, [m] {
        m->engine().reassert();
        m->refreshPowerSnapshot(true);
        m->tick();
    });
    // Handing back means switching the limit off. The setting is read again after the call, so
    // "Limit off" is announced only if the limit really is off.
    connect(handBack_, &QPushButton::clicked, this, [this, m] {
        m->setLimitEnabled(false);
        // The switch far above turns off, where a reader is not: it hears the outcome as
        // the dashboard's chip words it.
        if (!m->settings.get().policy.limitEnabled)
            Announcement::announce(*handBack_, QStringLiteral("Limit off"));
    });
    path->add(actions);
    column->addWidget(path);

    // Bound last, because refresh() uses the pointers set above and in limitBlock() without a null
    // check.
    ModelBinding::bind(this,
                       {subscribeTo(model.settings), subscribeTo(model.snapshot), subscribeTo(model.backend),
                        subscribeTo(model.helperAvailable), subscribeTo(model.mclStatus)},
                       [this] { refresh(); });
}

// Creates the large percentage, the slider and the presets and stores them in value_, slider_ and
// presets_. It reads model_, so it may run only once that member is initialised.
QWidget* ChargingPane::limitBlock() {
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(14);
    auto* heading = new QHBoxLayout;
    heading->addWidget(plainLabel(QStringLiteral("Maximum charge"), SystemFont::font(13)), 0,
                       Qt::AlignBaseline);
    heading->addStretch(1);
    value_ = plainLabel(QString(), SystemFont::font(22, FontWeight::bold));
    setTextTint(*value_, Palette::limit());
    heading->addWidget(value_, 0, Qt::AlignBaseline);
    column->addLayout(heading);
    AppModel* m = &model_;
    // Moving the slider changes the level alone and leaves the limit switched on or off as it was,
    // unlike a preset.
    slider_ = new LimitSlider([m](int value) { m->setUpperLimit(value); });
    column->addWidget(slider_);
    // A preset sets the level first and turns the limit on second.
    presets_ = new PresetBar([m](int value) {
        m->setUpperLimit(value);
        m->setLimitEnabled(true);
    });
    column->addWidget(presets_);
    return block;
}

// Reads everything afresh from the model rather than from the controls, so a change made elsewhere
// shows up here too.
void ChargingPane::refresh() {
    const AppSettings& settings = model_.settings.get();
    const ChargePolicy& policy = settings.policy;
    const int minimum = model_.minimumLimit();
    const ChargeBackendKind backend = model_.backend.get();

    limit_->refresh();
    value_->setText(QString::number(policy.upperLimit) + QLatin1Char('%'));
    // The slider gets the battery's present charge next to the limit, and the lowest level the
    // model allows now, which may change while the pane is open.
    slider_->setState(
        {policy.upperLimit, model_.snapshot.get().percentage, minimum, 100, policy.limitEnabled});
    // While the limit is off the presets get no current value, although the policy still holds an
    // upper limit.
    presets_->setState({settings.presetLimits,
                        policy.limitEnabled ? std::optional<int>(policy.upperLimit) : std::nullopt, minimum,
                        true});
    limitFooter_->setText(limitFooterText(backend, minimum));

    drift_->refresh();
    // The resume level must stay below the limit: a limit of 80 gives a range of 20 to 79. For
    // very low limits the upper end is held at 21, so the range never shrinks to nothing or turns
    // over.
    resumeAt_->refresh(QString::number(policy.lowerLimit) + QLatin1Char('%'), 20,
                       std::max(policy.upperLimit - 1, 21));
    // With drift off the row still shows its stored level but cannot be changed.
    resumeAt_->setEnabled(policy.sailingEnabled);
    driftFooter_->setText(driftFooterText(backend));

    holdFor_->refresh(formatMinutes(settings.topUpMinutes));

    // The length is passed along with the data, so the conversion does not rely on a terminating
    // null.
    backend_->setValue(
        QString::fromUtf8(displayName(backend).data(), static_cast<qsizetype>(displayName(backend).size())));
    native_->setValue(nativeLimitDescription(model_.mclStatus.get()));
}

// The checks run from the broadest to the narrowest: no support hides the other fields, and a
// disabled limit hides its level. An enabled limit of 80 reads "80% limit"; one whose level is not
// known reads "?% limit".
QString ChargingPane::nativeLimitDescription(const MCLStatus& status) {
    if (!status.supported) return QStringLiteral("Not supported");
    if (!status.enabled) return QStringLiteral("No limit");
    return (status.appliedLimit ? QString::number(*status.appliedLimit) : QStringLiteral("?")) +
           QStringLiteral("% limit");
}

QString ChargingPane::limitFooterText(ChargeBackendKind backend, int minimumLimit) {
    if (backend != ChargeBackendKind::nativeMCL)
        return QStringLiteral("Enforced through the SMC while Halvex runs.");
    QString text = QStringLiteral(
        "Enforced by the Mac's firmware, so it holds during sleep, after a restart, and even if Halvex "
        "quits.");
    // The helper is mentioned only when the minimum is raised: a minimum of 80 adds the sentence,
    // one of 20 does not.
    if (minimumLimit > 20) text += QStringLiteral(" Without the helper macOS accepts 80–100%.");
    return text;
}

// The explanation is the same for every backend; the native one adds that the firmware, not the
// level chosen in this section, manages when charging resumes.
QString ChargingPane::driftFooterText(ChargeBackendKind backend) {
    QString text = QStringLiteral(
        "After reaching the limit, the Mac runs on wall power and lets the battery drift down before "
        "charging "
        "again, instead of topping off constantly.");
    if (backend == ChargeBackendKind::nativeMCL)
        text += QStringLiteral(" On this Mac the firmware manages the recharge point.");
    return text;
}

}  // namespace halvex
