/*
 * Hosts one dashboard screen at a time under a header with a back control. Showing a route sets
 * the title, discards the old screen and builds a new one from the context, which also carries the
 * callbacks for going home, opening the settings and getting the health figures. The back control
 * and Escape use the same go-home callback and differ only in the focus reason they pass.
 */
#include "HalvexUI/Popover/SubPane.h"

#include <QKeyEvent>
#include <QVBoxLayout>
#include <utility>

#include "Halvex/Energy/EnergyMonitor.h"
#include "Halvex/Model/AppModel.h"
#include "Halvex/Model/AppNotifications.h"
#include "Halvex/Processes/ProcessQuitter.h"
#include "Halvex/Settings/SettingsPane.h"
#include "HalvexUI/Analytics/AnalyticsPane.h"
#include "HalvexUI/Energy/EnergyPane.h"
#include "HalvexUI/Popover/ActionsPaneBinding.h"
#include "HalvexUI/Popover/LimitPaneBinding.h"
#include "HalvexUI/Popover/SubPaneHeader.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/PhysicalMemory.h"

namespace halvex {

SubPane::SubPane(SubPaneContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), header_(new SubPaneHeader([this] {
          if (context_.goHome) context_.goHome(Qt::OtherFocusReason);
      })) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The header's back control keeps the ring's room under its text: the screen stands
    // as far below the text as before.
    layout->setSpacing(10 - static_cast<int>(ControlPaint::textFocusPadding));
    layout->addWidget(header_);
    layout->addStretch(1);
}

SubPane::~SubPane() = default;

void SubPane::showRoute(PopoverRoute route) {
    route_ = route;
    header_->setTitle(subPaneTitle(route));
    // The cast relies on the constructor having installed a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (screen_) {
        // Leaving a route discards its screen and whatever view state it held. The
        // screen may be the sender of what led here, so it goes once control returns.
        layout->removeWidget(screen_);
        // Hidden at once, as the deletion waits for the event loop and the old screen would
        // otherwise still show beside the new one.
        screen_->hide();
        screen_->deleteLater();
        screen_ = nullptr;
    }
    screen_ = makeScreen(route);
    // Index 1 is between the header and the stretch, which takes the spare height below the
    // screen.
    if (screen_) layout->insertWidget(1, screen_);
}

// The screen is made without a parent; inserting it into the layout makes it a child of this
// widget, which then owns it.
QWidget* SubPane::makeScreen(PopoverRoute route) {
    switch (route) {
        case PopoverRoute::home:
            return nullptr;
        case PopoverRoute::limit:
            return boundLimitPane(context_.model);
        case PopoverRoute::actions:
            return boundActionsPane(context_.model);
        case PopoverRoute::analytics:
            // Starts with the health figures as they stand now; later readings come through
            // healthChanged(). Without a history service the store is null.
            return new AnalyticsPane(
                {context_.model,
                 context_.model.services().history ? context_.model.services().history->store() : nullptr,
                 context_.macOSHealth ? context_.macOSHealth() : std::nullopt, ChartMetric::charge,
                 ChartRange::h12});
        case PopoverRoute::energy:
            // The byte count is passed in MiB: 17179869184 bytes become 16384. The callback may
            // hold `this`, since the pane is a child of this widget.
            return new EnergyPane(
                {context_.model, context_.model.energy().monitor(), context_.model.throttler(),
                 ProcessQuitter::shared(), ProcessTable::system(), RunningApplications::system(),
                 double(physicalMemoryBytes()) / (1024.0 * 1024.0), [this] { openEnergyRules(); }});
    }
    return nullptr;
}

// On another screen, or before the first, the cast gives null and nothing is done: an analytics
// screen made later fetches the figures itself.
void SubPane::healthChanged() {
    if (auto* analytics = qobject_cast<AnalyticsPane*>(screen_))
        analytics->setMacOSHealth(context_.macOSHealth ? context_.macOSHealth() : std::nullopt);
}

void SubPane::openEnergyRules() {
    // The window opens first, so that it is there to hear which pane to select.
    if (context_.openSettings) context_.openSettings();
    context_.notifications.post(kSelectSettingsPaneNotification, SettingsPane::energy);
}

// Only a bare Escape goes back; with a modifier it takes the default path like other keys. It is
// accepted even without a go-home callback, so that the window around it doesn't act on the same
// press.
void SubPane::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (context_.goHome) context_.goHome(Qt::ShortcutFocusReason);
        return;
    }
    QWidget::keyPressEvent(event);
}

QString subPaneTitle(PopoverRoute route) {
    switch (route) {
        case PopoverRoute::home:
            return QString();
        case PopoverRoute::limit:
            return QStringLiteral("Charge limit");
        case PopoverRoute::actions:
            return QStringLiteral("Actions");
        case PopoverRoute::analytics:
            return QStringLiteral("Analytics");
        case PopoverRoute::energy:
            return QStringLiteral("Energy use");
    }
    return QString();
}

}  // namespace halvex
