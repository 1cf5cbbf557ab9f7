/*
 * Builds pictures of the limit pane and the actions pane in several scripted states, in both
 * appearances. A state is filled in as plain data, put into a new pane by paneShowing, framed by
 * subPaneFrame and added to a Sheet, whose final grab gives the image that subPaneScreens saves.
 * The later states of a sheet start as copies of its first one, so a change to that first state
 * reaches the other rows too.
 */
#include <QVBoxLayout>

#include "Examples/Screens/Pictures.h"
#include "Examples/Screens/Sheet.h"
#include "HalvexUI/Popover/ActionsPane.h"
#include "HalvexUI/Popover/LimitPane.h"
#include "HalvexUI/Popover/SubPaneHeader.h"

namespace halvex {

/// A sub-pane as the dashboard shows it: 320 wide, inset 12, the header over the screen.
QWidget* subPaneFrame(const QString& title, QWidget* screen) {
    auto* frame = new QWidget;
    frame->setFixedWidth(320);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    // The widgets start without a parent; the frame's layout hands them to the frame and leaves
    // them 296 of its 320 (320 - 2 * 12).
    auto* header = new SubPaneHeader({});
    header->setTitle(title);
    column->addWidget(header);
    column->addWidget(screen);
    return frame;
}

namespace {

/// A pane of type `Pane` showing `state`.
template <class Pane>
Pane* paneShowing(const typename Pane::State& state) {
    auto* pane = new Pane({});
    pane->setState(state);
    return pane;
}

QImage limitPaneSheet(Appearance appearance) {
    Sheet sheet(appearance, 348);
    // The policy keeps its defaults here, so the limit of 80 named in the caption depends on them.
    LimitPane::State on;
    on.presetLimits = {60, 70, 80, 85, 90, 100};
    on.displayPercentage = 64;
    on.sailingDetail = "Charging resumes below the range";
    sheet.add("Limit on at 80, battery at 64%, drift and heat off",
              subPaneFrame("Charge limit", paneShowing<LimitPane>(on)));
    LimitPane::State off = on;
    off.policy.limitEnabled = false;
    sheet.add("Limit off: \"Off\", slider disabled, no preset",
              subPaneFrame("Charge limit", paneShowing<LimitPane>(off)));
    // The lower end of 75 appears only as text; what is set is the upper limit of 85 and a charge
    // of 82 between the two.
    LimitPane::State drift = on;
    drift.policy.upperLimit = 85;
    drift.policy.sailingEnabled = true;
    drift.policy.heatProtectionEnabled = true;
    drift.policy.heatThresholdCelsius = 45;
    drift.displayPercentage = 82;
    drift.sailingDetail = "Drifting down to 75%";
    sheet.add("Drift on 75–85 holding, heat pause at 45 on",
              subPaneFrame("Charge limit", paneShowing<LimitPane>(drift)));
    LimitPane::State native = on;
    // The minimum and the drift floor both rise to 80, while the copied presets still include 60
    // and 70.
    native.minimumLimit = 80;
    native.driftFloor = 80;
    native.policy.sailingEnabled = true;
    sheet.add("Native limit without the helper: 80–100, drift bar dimmed",
              subPaneFrame("Charge limit", paneShowing<LimitPane>(native)));
    return sheet.grab();
}

QImage actionsPaneSheet(Appearance appearance) {
    Sheet sheet(appearance, 348);
    ActionsPane::State idle;
    idle.helperAvailable = true;
    idle.batteryPercentage = 65;
    sheet.add("Idle, helper present, battery at 65%",
              subPaneFrame("Actions", paneShowing<ActionsPane>(idle)));
    ActionsPane::State helperless = idle;
    helperless.helperAvailable = false;
    sheet.add("Without the helper: discharge unavailable",
              subPaneFrame("Actions", paneShowing<ActionsPane>(helperless)));
    // A session reaches the pane as a flag and a title, so this state and the next differ only in
    // their text.
    ActionsPane::State discharging = idle;
    discharging.sessionRunning = true;
    discharging.sessionTitle = "Discharging to 60%";
    sheet.add("Discharging to 60%: triggers disabled, session row",
              subPaneFrame("Actions", paneShowing<ActionsPane>(discharging)));
    ActionsPane::State holding = idle;
    holding.sessionRunning = true;
    holding.sessionTitle = "Holding at 100%";
    sheet.add("Calibration holding at 100%", subPaneFrame("Actions", paneShowing<ActionsPane>(holding)));
    return sheet.grab();
}

}  // namespace

void subPaneScreens(Pictures& pictures) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = QLatin1Char('-') + appearanceName(appearance);
        pictures.save(limitPaneSheet(appearance), QStringLiteral("popover-limit") + suffix);
        pictures.save(actionsPaneSheet(appearance), QStringLiteral("popover-actions") + suffix);
    }
}

}  // namespace halvex
