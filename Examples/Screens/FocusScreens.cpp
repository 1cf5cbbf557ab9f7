// Where the keyboard is: each control that takes the focus, holding it from Tab (with the
// kit's ring) and from a click (without); the settings window with its sidebar and a
// control of each pane focused by Tab.
#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>
#include <QSlider>
#include <QTimeEdit>
#include <QToolButton>
#include <functional>
#include <vector>

#include "Examples/Screens/Pictures.h"
#include "Examples/Screens/SettingsPicture.h"
#include "Examples/Screens/Sheet.h"
#include "Halvex/History/ChartRange.h"
#include "Halvex/MenuBar/MenuBarPreset.h"
#include "HalvexUI/Analytics/RangeMenuButton.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Energy/ActionPill.h"
#include "HalvexUI/Energy/LinkButton.h"
#include "HalvexUI/Energy/ModeChip.h"
#include "HalvexUI/Energy/QuickQuitButton.h"
#include "HalvexUI/MenuBar/MenuBarStyleCell.h"
#include "HalvexUI/Onboarding/TourButton.h"
#include "HalvexUI/Popover/BackButton.h"
#include "HalvexUI/Popover/HomeTitleBar.h"
#include "HalvexUI/Popover/PillMenuButton.h"
#include "HalvexUI/Settings/ChargingPane.h"
#include "HalvexUI/Settings/DischargePane.h"
#include "HalvexUI/Settings/EditableRowParts.h"
#include "HalvexUI/Settings/EnergyRulesPane.h"
#include "HalvexUI/Settings/HeatPane.h"
#include "HalvexUI/Settings/PowerPane.h"
#include "HalvexUI/Settings/RuleRow.h"
#include "HalvexUI/Settings/SettingsView.h"
#include "HalvexUI/Settings/StepperRow.h"
#include "HalvexUI/Settings/WeekdayButton.h"
#include "HalvexUI/Views/LimitSlider.h"
#include "HalvexUI/Views/MetricButton.h"
#include "HalvexUI/Views/NavRow.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/PresetBar.h"
#include "HalvexUI/Views/Stepper.h"
#include "HalvexUI/Views/TabChain.h"
#include "HalvexUI/Views/ToggleSwitch.h"
#include "HalvexUI/Views/TopAppsWidget.h"
#include "HalvexUI/Windows/SettingsWindow.h"

namespace halvex {
namespace {

// A shot made from a single widget both shows that widget and focuses it. The switch's callback
// does nothing, because no model stands behind the picture.
FocusShot toggleShot(ToggleSwitch::Size size, bool on) {
    auto* made = new ToggleSwitch(size, [](bool) {});
    made->setOn(on);
    return made;
}

FocusShot stepperRowShot() {
    // Static because the row keeps the binding, and so reads this value, after the function has
    // returned; a plain local would be gone by then. All rows made here share it, so a change
    // through one would carry over to the next.
    static int value = 20;
    auto* row = new StepperRow(QStringLiteral("When the battery is below"),
                               SettingBinding<int>{[] { return value; }, [](int v) { value = v; }}, 5, 95, 5,
                               percentPage);
    // The text is written out by hand and has to agree with the 20 that `value` starts at.
    row->refresh(QStringLiteral("20%"));
    row->setFixedWidth(360);
    // Two widgets make up this shot: the whole row is shown, but the focus goes to the stepper
    // inside it.
    return {row, &row->stepper()};
}

// The second argument is an empty callback, as the row is pictured and not followed anywhere. The
// fixed width stands in for the column that would otherwise stretch the row.
FocusShot navRowShot() {
    auto* row = new NavRow(NavRow::Content{QStringLiteral("bolt.fill"), Palette::green(),
                                           QStringLiteral("Charge Limit"), QStringLiteral("80%")},
                           {});
    row->setFixedWidth(280);
    return row;
}

FocusShot weekdayShot(bool chosen) {
    auto* day = new WeekdayButton(QStringLiteral("M"));
    day->setSelected(chosen);
    return day;
}

FocusShot modeChipShot(bool selected) {
    auto* chip = new ModeChip(QStringLiteral("Cap CPU"));
    chip->setSelected(selected);
    chip->setFixedWidth(110);
    return chip;
}

// Unarmed, the button stays as constructed, a bare cross. Arming gives it the capsule's short text
// and a longer one that names the process.
FocusShot quickQuitShot(bool armed) {
    auto* button = new QuickQuitButton;
    if (armed) button->setArmed(true, QStringLiteral("Quit"), QStringLiteral("Quit compiler"));
    return button;
}

FocusShot metricShot(bool chosen) {
    auto* button = new MetricButton(QStringLiteral("Watts"));
    button->setChosen(chosen);
    return button;
}

FocusShot presetShot() {
    auto* bar = new PresetBar([](int) {});
    bar->setState(PresetBar::State{{60, 70, 80, 90, 100}, 80, 0, true});
    bar->setFixedWidth(300);
    // The bar is shown whole while one of its buttons holds the focus. The state is set first, so
    // the bar has its presets before a button is picked.
    return {bar, bar->buttons().at(1)};
}

FocusShot topAppShot() {
    auto* cell = new TopAppCell;
    cell->setApp(EnergyTopApp{42, "Editor", "", 3.4, ""});
    cell->setFixedWidth(90);
    return cell;
}

FocusShot overflowShot() {
    auto* pill = new OverflowPill;
    pill->setText(QStringLiteral("+3"));
    return pill;
}

// Each row is a list of functions that make a control, so both appearances get widgets of their
// own. The rows leave out focusedRow()'s last argument and so take its default reason, Tab; the
// last row alone passes another.
QImage focusSheet(Appearance appearance) {
    Sheet sheet(appearance, 620);
    sheet.add("Tab: switches, small off and on, mini off and on",
              focusedRow(appearance, {[] { return toggleShot(ToggleSwitch::Size::small, false); },
                                      [] { return toggleShot(ToggleSwitch::Size::small, true); },
                                      [] { return toggleShot(ToggleSwitch::Size::mini, false); },
                                      [] { return toggleShot(ToggleSwitch::Size::mini, true); }}));
    sheet.add(
        "Tab: pill buttons, bordered, prominent, plain, destructive; icon button",
        focusedRow(appearance,
                   {[]() -> FocusShot { return new PillButton("Copy", PillButton::Role::bordered); },
                    []() -> FocusShot { return new PillButton("Install", PillButton::Role::prominent); },
                    []() -> FocusShot { return new PillButton("Open", PillButton::Role::plain); },
                    []() -> FocusShot { return new PillButton("Remove", PillButton::Role::destructive); },
                    []() -> FocusShot { return new IconButton("doc.on.doc", "Copy"); }}));
    sheet.add("Tab: a stepper row", focusedRow(appearance, {stepperRowShot}));
    sheet.add("Tab: a navigation row", focusedRow(appearance, {navRowShot}));
    sheet.add("Tab: weekdays, chosen and not; the trash button; a time box",
              focusedRow(appearance, {[] { return weekdayShot(true); }, [] { return weekdayShot(false); },
                                      []() -> FocusShot { return trashButton(); },
                                      []() -> FocusShot {
                                          auto* box = new QTimeEdit(QTime(9, 0));
                                          box->setDisplayFormat(QStringLiteral("HH:mm"));
                                          return box;
                                      }}));
    sheet.add("Tab: mode chips, chosen and not; an action pill; a link",
              focusedRow(appearance,
                         {[] { return modeChipShot(true); }, [] { return modeChipShot(false); },
                          []() -> FocusShot { return new ActionPill("Limit", Palette::blue()); },
                          []() -> FocusShot { return new LinkButton("Edit rules", Palette::blue()); }}));
    // The menu button's maker returns null and the pill's is null, since the pictures show the
    // buttons at rest and no menu is opened.
    sheet.add(
        "Tab: the quit cross and its armed capsule; back; the menu button; a menu pill",
        focusedRow(appearance,
                   {[] { return quickQuitShot(false); }, [] { return quickQuitShot(true); },
                    []() -> FocusShot { return new BackButton; },
                    []() -> FocusShot { return new MenuButton([](QWidget*) { return nullptr; }); },
                    []() -> FocusShot { return new PillMenuButton("Start", Palette::green(), nullptr); }}));
    sheet.add("Tab: metrics, chosen and not; an app cell; the overflow",
              focusedRow(appearance, {[] { return metricShot(true); }, [] { return metricShot(false); },
                                      topAppShot, overflowShot}));
    sheet.add("Tab: a preset of the charge limit", focusedRow(appearance, {presetShot}));
    sheet.add("Tab: first-run buttons, prominent, standard, accent, plain",
              focusedRow(
                  appearance,
                  {[]() -> FocusShot { return new TourButton("Continue", TourButton::Style::prominent); },
                   []() -> FocusShot { return new TourButton("Back", TourButton::Style::standard); },
                   []() -> FocusShot { return new TourButton("Install Helper…", TourButton::Style::accent); },
                   []() -> FocusShot { return new TourButton("Skip Tour", TourButton::Style::plain); }}));
    sheet.add("Tab: the chart's range menu; a menu bar style",
              focusedRow(appearance,
                         {[]() -> FocusShot { return new RangeMenuButton(ChartRange::h24, {}); },
                          []() -> FocusShot { return new MenuBarStyleCell(MenuBarPreset::all().front()); }}));
    // The same three controls stand in the Tab rows above, the switch small and on, the button
    // prominent, so the two ways of focusing can be compared. The focus reason is the only thing
    // that differs.
    sheet.add(
        "A click: a switch, a pill button, a navigation row (no ring)",
        focusedRow(appearance,
                   {[] { return toggleShot(ToggleSwitch::Size::small, true); },
                    []() -> FocusShot { return new PillButton("Install", PillButton::Role::prominent); },
                    navRowShot},
                   Qt::MouseFocusReason));
    return sheet.grab();
}

/// The settings window on the Power pane, the threshold shown, with the focus on `focus`
/// as Tab brings it.
QImage settingsFocused(Appearance appearance, const std::function<QWidget*(SettingsWindow&)>& focus) {
    // The automation is set to the threshold variant because the threshold's stepper is one of the
    // controls focused here. The state's name doesn't reach the file name; focusScreens() writes
    // that out itself for the pictures made this way.
    const PaneState power{
        "power", SettingsPane::power, [](ModelStage& s) {
            s.change([](AppSettings& a) { a.lowPowerAuto = LowPowerAutomation::belowThreshold; });
        }};
    return settingsPicture(power, appearance, focus);
}

/// The Tab stop of `window` that shows `text`, the text a button carries on the screen.
std::function<QWidget*(SettingsWindow&)> buttonShowing(const QString& text) {
    // The text is captured by value, because the function runs after the caller's string is gone.
    // The comparison is exact, including case and a closing ellipsis. If several stops show the
    // same text, the first in Tab order is taken; if none does, the result is null.
    return [text](SettingsWindow& window) -> QWidget* {
        for (QWidget* stop : TabChain::stops(window.view())) {
            // Tab stops needn't be buttons: the cast gives null for a slider or a list, which is
            // then passed over.
            const auto* button = qobject_cast<const QAbstractButton*>(stop);
            if (button != nullptr && button->text() == text) return stop;
        }
        return nullptr;
    };
}

/// The control `pick` takes from the pane `window` shows, when it shows a `Pane`. Controls
/// without a text of their own are found so, not by the name a screen reader is given,
/// which may be worded anew.
template <typename Pane>
std::function<QWidget*(SettingsWindow&)> inPane(std::function<QWidget*(Pane&)> pick) {
    // `pick` is copied into the returned function, which runs later, once a window exists.
    // qobject_cast needs `Pane` to be declared with Q_OBJECT, and gives null when the window shows
    // another pane, so `pick` is never called with the wrong type.
    return [pick](SettingsWindow& window) -> QWidget* {
        auto* pane = qobject_cast<Pane*>(window.view().paneView());
        return pane != nullptr ? pick(*pane) : nullptr;
    };
}

/// A pane, how the model is staged for it, and the control that holds the focus.
struct PaneFocus {
    // Its name also ends up in the picture's file name, between "focus-settings-" and the
    // appearance.
    PaneState state;
    std::function<QWidget*(SettingsWindow&)> focus;
};

// Eleven controls, on panes from General to About. Controls that carry a text are found by
// buttonShowing(), the others by inPane(). Where a control depends on the settings, as a rule's
// switch does, the state first puts in what it needs; the rest use `nothing`.
std::vector<PaneFocus> paneFocuses() {
    const auto nothing = [](ModelStage&) {};
    return {
        {{"general-style", SettingsPane::general, nothing}, buttonShowing(QStringLiteral("Classic"))},
        {{"charging-preset", SettingsPane::charging, nothing}, buttonShowing(QStringLiteral("80%"))},
        {{"charging-slider", SettingsPane::charging, nothing},
         inPane<ChargingPane>([](ChargingPane& pane) -> QWidget* { return &pane.slider(); })},
        {{"heat-slider", SettingsPane::heat,
          [](ModelStage& s) { s.change([](AppSettings& a) { a.policy.heatProtectionEnabled = true; }); }},
         inPane<HeatPane>([](HeatPane& pane) -> QWidget* { return &pane.slider(); })},
        {{"discharge-stepper", SettingsPane::discharge, nothing},
         inPane<DischargePane>([](DischargePane& pane) -> QWidget* { return &pane.floor().stepper(); })},
        {{"calibration-start", SettingsPane::calibration, nothing},
         buttonShowing(QStringLiteral("Start calibration"))},
        {{"schedule-weekday", SettingsPane::schedule,
          [](ModelStage& s) {
              // The weekday buttons belong to a task, so the schedule gets exactly one; with a
              // single task, "M" can't be found in another task's row.
              s.change([](AppSettings& a) {
                  ScheduleTask task;
                  task.weekdays = {2, 3, 4, 5, 6};
                  a.scheduleTasks = {task};
              });
          }},
         buttonShowing(QStringLiteral("M"))},
        {{"power-list", SettingsPane::power,
          [](ModelStage& s) {
              // The same automation as in settingsFocused(), but here the focus is on the list
              // that chooses it and not on the threshold's stepper.
              s.change([](AppSettings& a) { a.lowPowerAuto = LowPowerAutomation::belowThreshold; });
          }},
         inPane<PowerPane>([](PowerPane& pane) -> QWidget* { return &pane.automation(); })},
        {{"energy-rule-switch", SettingsPane::energy,
          [](ModelStage& s) {
              // One rule is enough: the focus goes to the switch of the first row, and without a
              // rule there would be no row.
              s.change([](AppSettings& a) {
                  ProcessRule rule;
                  rule.name = "builder";
                  a.processRules = {rule};
              });
          }},
         inPane<EnergyRulesPane>([](EnergyRulesPane& pane) -> QWidget* {
             // front() on an empty list is undefined, so a pane without rules answers null
             // instead.
             return pane.rules().empty() ? nullptr : &pane.rules().front()->enabledSwitch();
         })},
        {{"helper-reinstall", SettingsPane::helper, nothing}, buttonShowing(QStringLiteral("Reinstall…"))},
        {{"about-tour", SettingsPane::about, nothing}, buttonShowing(QStringLiteral("Show Welcome Tour"))},
    };
}

}  // namespace

// Saves fourteen pictures per appearance, twenty-eight in all: the sheet of controls, two of the
// settings window made by settingsFocused(), and one for each entry of paneFocuses().
void focusScreens(Pictures& pictures) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = QLatin1Char('-') + appearanceName(appearance);
        pictures.save(focusSheet(appearance), QStringLiteral("focus-controls") + suffix);
        pictures.save(settingsFocused(appearance,
                                      [](SettingsWindow& window) -> QWidget* {
                                          // The same check as in inPane(): with another pane in
                                          // the window the cast gives null, and so does the
                                          // function.
                                          auto* power = qobject_cast<PowerPane*>(window.view().paneView());
                                          return power ? &power->threshold().stepper() : nullptr;
                                      }),
                      QStringLiteral("focus-settings-power-stepper") + suffix);
        pictures.save(
            settingsFocused(appearance,
                            [](SettingsWindow& window) -> QWidget* { return &window.view().sidebar(); }),
            QStringLiteral("focus-settings-sidebar") + suffix);
        // These names share the "focus-settings-" prefix with the two pictures above, so an entry
        // called "power-stepper" or "sidebar" would end up under the same file name as one of
        // them.
        for (const PaneFocus& shown : paneFocuses()) {
            pictures.save(settingsPicture(shown.state, appearance, shown.focus),
                          QStringLiteral("focus-settings-") + QString::fromUtf8(shown.state.name) + suffix);
        }
    }
}

}  // namespace halvex
