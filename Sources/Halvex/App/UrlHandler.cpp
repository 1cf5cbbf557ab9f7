/*
 * Carries out application links by turning each one into calls on the window or charging targets.
 * A link is parsed first, and one that does not parse ends there. Window actions are settled in a
 * first switch, and what remains goes to a second one behind a single check of the charging
 * target.
 */
#include "Halvex/App/UrlHandler.h"

#include "Halvex/App/ChargeActions.h"
#include "Halvex/App/UrlAction.h"
#include "Halvex/App/WindowActions.h"
#include "Halvex/Model/AppNotifications.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace halvex {

void UrlHandler::handle(const std::vector<std::string>& urls) {
    for (const auto& url : urls) handle(url);
}

void UrlHandler::handle(std::string_view url) {
    const auto action = UrlAction::parse(url);
    if (!action) return;
    using Kind = UrlAction::Kind;
    switch (action->kind) {
        case Kind::open:
        case Kind::info:
            if (windows_) windows_->show(action->route);
            return;
        case Kind::settings:
            if (!windows_) return;
            windows_->openSettings();
            // Posted only when the link names a pane, and after the window was asked to open.
            if (action->pane) notifications_.post(kSelectSettingsPaneNotification, *action->pane);
            return;
        case Kind::tour:
            if (windows_) windows_->restartTour();
            return;
        default:
            break;
    }
    if (!charge_) return;
    switch (action->kind) {
        case Kind::limit:
            // The new limit goes in before the switch, so enabling does not start from the
            // previous value.
            charge_->setUpperLimit(action->percent);
            charge_->setLimitEnabled(true);
            break;
        case Kind::topUp:
            charge_->startTopUp();
            break;
        case Kind::discharge:
            charge_->startDischarge(action->percent);
            break;
        case Kind::calibrate:
            charge_->startCalibration();
            break;
        case Kind::stop:
            charge_->stopActiveSession();
            break;
        default:
            break;
    }
}

}  // namespace halvex
