/*
 * Builds the power settings as three form sections and keeps them in step with the model. Each
 * control writes through a binding to the model, and refresh() carries the model's values back to
 * the widgets when the settings, the snapshot or the helper's availability or status changes. The
 * controls that depend on the helper are disabled while it is unavailable, and a row offering to
 * fix it appears in their section. Low Power Mode is shown from the snapshot and the sleep state
 * from the helper's status, so both tell what was reported and not what was asked for.
 */
#include "HalvexUI/Settings/PowerPane.h"

#include <QComboBox>

#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/Settings/Footnote.h"
#include "HalvexUI/Settings/FormRows.h"
#include "HalvexUI/Settings/FormSection.h"
#include "HalvexUI/Settings/HelperRequiredRow.h"
#include "HalvexUI/Settings/PaneLayout.h"
#include "HalvexUI/Settings/StepperRow.h"
#include "HalvexUI/Views/NamedComboBox.h"

namespace halvex {
namespace {

/// A sleep switch: stored and saved, then the power assertions and the daemon's sleep follow.
SettingBinding<bool> sleepSwitch(AppModel& model, bool AppSettings::*field) {
    // One pair of functions serves all three switches: the pointer to member picks the field to
    // read and write. It is captured by value, so the binding can outlive this call.
    return binding<bool>(
        model, [field](const AppModel& m) { return m.settings.get().*field; },
        [field](AppModel& m, bool on) {
            storeSettings(m, [&](AppSettings& s) { s.*field = on; });
            // Comes after the store, so that the assertions are worked out with the new value in
            // place.
            m.updateAssertions();
        });
}

}  // namespace

PowerPane::PowerPane(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = paneColumn(this);

    auto* lowPower = new FormSection(QStringLiteral("Low Power Mode"));
    // The switch shows the system's state; the model switches it and the next reading shows the outcome.
    lowPower_ = lowPower->add(new ToggleRow(
        QStringLiteral("Low Power Mode"), QStringLiteral("Reduces energy use for longer battery life."),
        binding<bool>(
            model, [](const AppModel& m) { return m.snapshot.get().lowPowerMode; },
            [](AppModel& m, bool on) { m.setLowPowerMode(on); })));
    // Read by its row's title with its entry as its value, as every drop-down list is.
    automation_ = new NamedComboBox;
    // Each entry carries its enumerator as item data. Reading and selecting go by that number and
    // not by position, so the order of the list can change freely.
    for (const LowPowerAutomation choice : allLowPowerAutomations) {
        // A string_view need not end in a null character, so its length is passed along with the
        // pointer.
        const std::string_view text = title(choice);
        automation_->addItem(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                             static_cast<int>(choice));
    }
    const auto automation = binding<LowPowerAutomation>(
        model, [](const AppModel& m) { return m.settings.get().lowPowerAuto; },
        [](AppModel& m, LowPowerAutomation choice) {
            // The tick applies the choice; nothing else is called.
            storeSettings(m, [choice](AppSettings& s) { s.lowPowerAuto = choice; });
        });
    // Only a choice the user makes writes; a refresh sets the index with signals blocked.
    connect(automation_, &QComboBox::activated, this, [this, automation](int index) {
        // Turns the item data back into the enumerator, which is valid because the loop above
        // stored nothing else there.
        automation.set(static_cast<LowPowerAutomation>(automation_->itemData(index).toInt()));
    });
    automationRow_ = lowPower->add(new LabeledRow(QStringLiteral("Turn on automatically"), automation_));
    threshold_ = lowPower->add(
        new StepperRow(QStringLiteral("When the battery is below"),
                       binding<int>(
                           model, [](const AppModel& m) { return m.settings.get().lowPowerThreshold; },
                           [](AppModel& m, int value) { m.setLowPowerThreshold(value); }),
                       5, 95, 5, percentPage));
    // Sits in the same section as the controls it explains; refresh() shows it exactly while they
    // are disabled for want of the helper.
    helperRow_ = lowPower->add(
        new HelperRequiredRow(model, QStringLiteral("Changing Low Power Mode needs the helper.")));
    lowPower->setFooter(new Footnote(QStringLiteral(
        "When Halvex turns Low Power Mode on automatically, it turns it back off once you plug in.")));
    column->addWidget(lowPower);

    auto* sleep = new FormSection(QStringLiteral("Sleep"));
    awake_ = sleep->add(new ToggleRow(QStringLiteral("Keep the Mac awake while charging"),
                                      QStringLiteral("Useful so a full charge or calibration can finish."),
                                      sleepSwitch(model, &AppSettings::preventSleepWhileCharging)));
    display_ = sleep->add(new ToggleRow(QStringLiteral("Keep the display awake"),
                                        sleepSwitch(model, &AppSettings::keepDisplayAwake)));
    sleep->setFooter(new Footnote(QStringLiteral("Released automatically when Halvex quits.")));
    column->addWidget(sleep);

    // Kept apart from the other sleep switches because it needs the helper, and because its footer
    // and state row speak of the helper alone.
    auto* disable = new FormSection;
    disableSleep_ =
        disable->add(new ToggleRow(QStringLiteral("Disable sleep completely"),
                                   QStringLiteral("The Mac stays awake even with the lid closed."),
                                   sleepSwitch(model, &AppSettings::disableSleepCompletely)));
    state_ = disable->add(new ValueRow(QStringLiteral("Current state")));
    disable->setFooter(new Footnote(
        QStringLiteral("The helper restores normal sleep if Halvex quits or stops responding.")));
    column->addWidget(disable);

    // These are the four values refresh() draws on. The snapshot is read only inside the binding
    // of the Low Power Mode switch, so it is easily missed here; without it that switch would not
    // follow the system.
    ModelBinding::bind(this,
                       {subscribeTo(model.settings), subscribeTo(model.snapshot),
                        subscribeTo(model.helperAvailable), subscribeTo(model.helperStatus)},
                       [this] { refresh(); });
}

// Copies the model's values into the widgets and stores nothing. Values are set even on disabled
// controls, so without the helper the pane still shows what is stored.
void PowerPane::refresh() {
    const AppSettings& settings = model_.settings.get();
    const bool helper = model_.helperAvailable.get();

    lowPower_->refresh();
    lowPower_->setEnabled(helper);
    {
        const QSignalBlocker blocker(automation_);
        // findData() gives -1 for a value that is not in the list, which leaves the box with no
        // current entry.
        automation_->setCurrentIndex(automation_->findData(static_cast<int>(settings.lowPowerAuto)));
    }
    automationRow_->setEnabled(helper);
    // The threshold has a meaning for this one choice only. Hiding the row leaves the stored
    // number alone, so it is there again when the choice comes back.
    threshold_->setVisible(settings.lowPowerAuto == LowPowerAutomation::belowThreshold);
    // The row is given its text ready made: a stored 20 is shown as "20%".
    threshold_->refresh(QString::number(settings.lowPowerThreshold) + QLatin1Char('%'));
    threshold_->setEnabled(helper);
    helperRow_->setVisible(!helper);

    awake_->refresh();
    display_->refresh();
    disableSleep_->refresh();
    // The two switches above stay enabled without the helper; this one does not.
    disableSleep_->setEnabled(helper);
    const auto& status = model_.helperStatus.get();
    // Without a status from the helper the row says "Normal", whatever the switch above it is set
    // to.
    state_->setValue(status && status->sleepDisabledByHelper ? QStringLiteral("Sleep disabled")
                                                             : QStringLiteral("Normal"));
}

}  // namespace halvex
