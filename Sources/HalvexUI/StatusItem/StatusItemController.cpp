/*
 * Runs the tray icon and what it opens: the dashboard popup, the context menu, and the settings
 * and setup windows. Model changes, slot changes and new panel colours lead to updateButton, which
 * redraws the icon only when its render key differs. A plain click toggles the popup, while a
 * context click builds a menu whose commands come back through perform. Opening the popup turns on
 * fast power sampling and its closed signal turns it off. Without a tray, tray_ stays null and the
 * icon, popup and menu paths return early.
 */
#include "HalvexUI/StatusItem/StatusItemController.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cmath>

#include "Halvex/App/ChargeActions.h"
#include "Halvex/Energy/EnergyMonitor.h"
#include "Halvex/MenuBar/StatusItemText.h"
#include "Halvex/Model/AppModel.h"
#include "Halvex/Model/AppNotifications.h"
#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/MenuBar/TrayReadout.h"
#include "HalvexUI/Popover/PopoverWindow.h"
#include "HalvexUI/StatusItem/StatusMenu.h"
#include "HalvexUI/StatusItem/TrayPanel.h"
#include "HalvexUI/Windows/SettingsWindow.h"
#include "HalvexUI/Windows/SetupWindow.h"

namespace halvex {
namespace {

constexpr const char* hasSeenTourKey = "HXHasSeenTour";
/// How soon after the popup closed a click on the icon counts as the click that closed it.
constexpr qint64 clickCloseWindowMs = 250;
/// The slot assumed until the tray says, and the sizes offered to trays that pick their own.
constexpr int commonSlot = 22;
constexpr int offeredSlots[] = {16, 22, 24, 32, 48};
/// Time for the panel to paint itself after the icon moved, before it is read.
constexpr int panelSettleMs = 400;

/// The window the X11 tray embeds (Qt's own class): its resizes are the slot's.
bool isTrayIconWindow(QObject* object) {
    return object->isWidgetType() && object->inherits("QSystemTrayIconSys");
}

}  // namespace

bool StatusItemController::systemTrayAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

StatusItemController::StatusItemController(AppModel& model, NotificationCenter& notifications,
                                           std::function<void()> quit, bool trayAvailable, QObject* parent)
    : QObject(parent), model_(model), notifications_(notifications), quit_(std::move(quit)) {
    // The callbacks hold a QPointer instead of a bare this, so a call that comes after the
    // controller is destroyed does nothing.
    popover_ = new PopoverWindow(
        model_, notifications_,
        [self = QPointer<StatusItemController>(this)] {
            if (self) self->openSettings();
        },
        [self = QPointer<StatusItemController>(this)] {
            if (self && self->quit_) self->quit_();
        });
    connect(popover_, &PopoverWindow::closed, this, [this] {
        sinceClosed_.restart();
        // Undoes what openPopover turned on. Hanging it on the closed signal covers closings that
        // do not pass through this class, such as a press outside.
        model_.setFastPowerSampling(false);
        model_.energy().stop();
    });
    // A right-click on the icon while the dashboard is open closes it, and the icon never
    // hears of the click: the menu it asks for comes from here, once the popup is gone.
    connect(popover_, &PopoverWindow::pressedOutside, this, [this](QPoint global, Qt::MouseButton button) {
        if (button != Qt::RightButton || !tray_ || !tray_->geometry().contains(global)) return;
        QTimer::singleShot(0, this, [this] { showMenu(); });
    });
    panelReading_ = new QTimer(this);
    panelReading_->setSingleShot(true);
    panelReading_->setInterval(panelSettleMs);
    connect(panelReading_, &QTimer::timeout, this, [this] {
        if (tray_) setPanelColor(TrayPanel::sample(tray_->geometry()));
    });
    if (trayAvailable) {
        tray_ = new QSystemTrayIcon(this);
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Context) {
                showMenu();
            } else if (reason == QSystemTrayIcon::Trigger) {
                // The click that closed the popup on its way to the icon only closes it.
                if (!popover_->isShown() && sinceClosed_.isValid() &&
                    sinceClosed_.elapsed() < clickCloseWindowMs)
                    return;
                // An open popup gets here too, and showPopover then dismisses it. For a closed
                // one, a click 100 ms after the closing was dropped above, while one after 300 ms
                // opens it again.
                showPopover(Qt::MouseFocusReason);
            }
        });
    }
    // Filtering on the application lets eventFilter see the events of Qt's own tray window, to
    // which this class holds no pointer, as well as the application's palette change.
    qApp->installEventFilter(this);
    tourObservation_ =
        notifications_.observe(kShowTourNotification, [this](const std::any&) { restartTour(); });
    ModelBinding::bind(
        this,
        {subscribeTo(model_.snapshot), subscribeTo(model_.engineState), subscribeTo(model_.settings),
         subscribeTo(model_.helperAvailable), subscribeTo(model_.backend)},
        [this] { updateButton(); });
    if (tray_) tray_->show();
}

StatusItemController::~StatusItemController() {
    // None of the three is given a parent when it is made here, so they are deleted by hand. A
    // window that was never opened is null, which delete accepts.
    delete popover_;
    delete settingsWindow_;
    delete setupWindow_;
}

SettingsWindow* StatusItemController::settingsWindow() const {
    return settingsWindow_;
}

SetupWindow* StatusItemController::setupWindow() const {
    return setupWindow_;
}

bool StatusItemController::hasButton() const {
    return tray_ != nullptr;
}

bool StatusItemController::eventFilter(QObject* watched, QEvent* event) {
    // A switch between light and dark reaches every widget; the application's own
    // palette change is the one to follow.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) slotChanged();
    const QEvent::Type type = event->type();
    // The type is compared first because this runs for a great many events, and the class check
    // behind it compares names.
    if ((type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show) && isTrayIconWindow(watched))
        slotChanged();
    // QObject's own filter returns false, so the event still reaches its receiver: this class
    // listens and blocks nothing.
    return QObject::eventFilter(watched, event);
}

void StatusItemController::slotChanged() {
    scheduleUpdate();
    // Starting a running timer begins its wait again, so a burst of moves and resizes leads to one
    // reading, 400 ms after the last. Until then the icon is drawn with the colour known so far.
    panelReading_->start();
}

QSize StatusItemController::slotPixels() const {
    const QRect icon = tray_ ? tray_->geometry() : QRect();
    const double ratio = qApp->devicePixelRatio();
    if (!icon.isValid() || icon.isEmpty()) {
        // Used when the tray reports no usable geometry. At a ratio of 1.5 the slot of 22 becomes
        // 33 device pixels.
        const int side = static_cast<int>(std::lround(commonSlot * ratio));
        return QSize(side, side);
    }
    return QSize(static_cast<int>(std::lround(icon.width() * ratio)),
                 static_cast<int>(std::lround(icon.height() * ratio)));
}

QColor StatusItemController::panelColor() const {
    return panel_.value_or(TrayReadout::unknownPanel());
}

void StatusItemController::setPanelColor(std::optional<QColor> color) {
    // A reading that yields no colour keeps the last good one, rather than falling back to the
    // unknown panel's colour.
    if (!color) return;
    panel_ = color;
    scheduleUpdate();
}

void StatusItemController::scheduleUpdate() {
    if (updateScheduled_) return;
    updateScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Calls made before the timer fires share one update. The flag is cleared before
        // updateButton runs, so a change that arrives during the update can schedule another.
        updateScheduled_ = false;
        updateButton();
    });
}

void StatusItemController::updateButton() {
    if (!hasButton()) return;
    const auto text = StatusItemText::of(model_);
    const MenuBarConfig config = model_.settings.get().menuBar;
    const double ratio = qApp->devicePixelRatio();
    // Gathers the values that TrayReadout::image draws from. If one more input is given to the
    // drawing, it must be part of this key too, or a change to it would leave the old picture in
    // the tray.
    const RenderKey key{config, model_.menuBarReading(config), slotPixels(), ratio, panelColor()};
    if (!lastRender_ || !(*lastRender_ == key)) {
        lastRender_ = key;
        image_ = TrayReadout::image(key.config, key.reading, key.slot, ratio, key.panel);
        // The slot's own picture, and common sizes for trays that choose among them.
        QIcon icon(QPixmap::fromImage(image_));
        for (const int side : offeredSlots) {
            const int pixels = static_cast<int>(std::lround(side * ratio));
            // The slot's own picture is already in the icon. At a ratio of 2 a slot of 44 pixels
            // matches the offered size 22, which is then skipped.
            if (QSize(pixels, pixels) == key.slot) continue;
            icon.addPixmap(QPixmap::fromImage(
                TrayReadout::image(key.config, key.reading, QSize(pixels, pixels), ratio, key.panel)));
        }
        tray_->setIcon(icon);
        ++redraws_;
    }
    // The texts are set outside the key check, since they can change while the picture stays the
    // same.
    accessibleText_ = QString::fromStdString(text.accessibilityText);
    // The tray shows one figure: the rest of what the style shows stays in the tooltip.
    std::string tip = text.tooltipText;
    if (config.showWatts) tip += " · " + key.reading.wattsText();
    if (config.showTemperature) tip += " · " + key.reading.temperatureText();
    tray_->setToolTip(QString::fromStdString(tip));
}

void StatusItemController::showPopover(Qt::FocusReason reason) {
    if (popover_->isShown()) {
        popover_->dismiss();
        return;
    }
    openPopover(std::nullopt, reason);
}

void StatusItemController::openPopover(std::optional<PopoverRoute> route, Qt::FocusReason reason) {
    if (!hasButton()) return;
    model_.setFastPowerSampling(true);
    model_.refreshPowerSnapshot(true);
    // The monitor is started only when the top apps are shown, and otherwise just primed. The
    // closed handler calls stop in both cases.
    if (model_.settings.get().showTopApps) {
        model_.energy().start();
    } else {
        model_.energy().prime();
    }
    // It opens on the screen asked for, with the keys there, rather than on home for a moment,
    // where the keys, and a reader with them, would go first.
    if (route) popover_->view().go(*route);
    const QRect icon = tray_->geometry();
    // A tray that cannot say where its icon is gives an empty or invalid rectangle, which is
    // passed on as no anchor rather than as a false position.
    popover_->showAnchored(icon.isValid() && !icon.isEmpty() ? std::optional<QRect>(icon) : std::nullopt,
                           reason);
    popover_->activateWindow();
}

QMenu* StatusItemController::buildMenu() {
    // The rows reflect the model at this moment, so showMenu builds a new menu each time instead
    // of keeping one.
    return buildStatusMenu(statusMenuRows(StatusMenuState::of(model_)),
                           [self = QPointer<StatusItemController>(this)](StatusMenuCommand command, int tag) {
                               if (self) self->perform(command, tag);
                           });
}

void StatusItemController::showMenu() {
    if (!hasButton()) return;
    // One menu at a time, whichever way the click reached here.
    if (menu_ && menu_->isVisible()) return;
    QMenu* menu = buildMenu();
    menu_ = menu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QRect icon = tray_->geometry();
    // Opens four pixels below the icon's lower left corner, or at the pointer when the tray gives
    // no usable geometry.
    const QPoint at = icon.isValid() && !icon.isEmpty() ? icon.bottomLeft() + QPoint(0, 4) : QCursor::pos();
    menu->popup(at);
}

// The tag matters only to setLimit, where it is the limit picked. The other commands ignore it.
void StatusItemController::perform(StatusMenuCommand command, int tag) {
    AppModelChargeActions charge(model_);
    switch (command) {
        case StatusMenuCommand::none:
            break;
        case StatusMenuCommand::open:
            showPopover();
            break;
        case StatusMenuCommand::setLimit:
            // The limit is set before it is enabled, so that it does not take effect for a moment
            // with the previous value.
            charge.setUpperLimit(tag);
            charge.setLimitEnabled(true);
            break;
        case StatusMenuCommand::toggleLimit:
            // Flips the setting as it is now, which may differ from what it was when the menu was
            // built.
            charge.setLimitEnabled(!model_.settings.get().policy.limitEnabled);
            break;
        case StatusMenuCommand::topUp:
            charge.startTopUp();
            break;
        case StatusMenuCommand::discharge:
            charge.startDischarge(60);
            break;
        case StatusMenuCommand::calibrate:
            charge.startCalibration();
            break;
        case StatusMenuCommand::stop:
            charge.stopActiveSession();
            break;
        case StatusMenuCommand::installHelper:
            model_.performHelperAction();
            break;
        case StatusMenuCommand::toggleLowPower:
            model_.setLowPowerMode(!model_.snapshot.get().lowPowerMode);
            break;
        case StatusMenuCommand::info:
            show(PopoverRoute::analytics);
            break;
        case StatusMenuCommand::setup:
            openSetup(std::nullopt);
            break;
        case StatusMenuCommand::tour:
            restartTour();
            break;
        case StatusMenuCommand::settings:
            openSettings();
            break;
        case StatusMenuCommand::quit:
            if (quit_) quit_();
            break;
    }
}

void StatusItemController::show(PopoverRoute route) {
    // A closed popup is taken to the route before it appears, and an open one learns of it from
    // the notification below. Unlike showPopover, this does not dismiss an open popup.
    if (!popover_->isShown()) openPopover(route, Qt::PopupFocusReason);
    notifications_.post(kPopoverRouteNotification, route);
}

void StatusItemController::openSettings() {
    // The charging pane is named only when the window is created. A later call brings the existing
    // window forward without asking for a pane.
    if (!settingsWindow_)
        settingsWindow_ = new SettingsWindow(model_, notifications_, SettingsPane::charging);
    if (popover_->isShown()) popover_->dismiss();
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

void StatusItemController::openSetup(std::optional<bool> startWithTour) {
    if (!setupWindow_) {
        // Without an explicit choice the tour runs unless the stored flag says it was seen, so a
        // missing store or a missing key also means a tour. The argument has no effect when a
        // setup window already exists.
        const bool tour =
            startWithTour.value_or(!(model_.services().defaults &&
                                     model_.services().defaults->boolValue(hasSeenTourKey).value_or(false)));
        const QPointer<StatusItemController> self(this);
        setupWindow_ = new SetupWindow(
            model_,
            [self] {
                if (!self) return;
                // This is a copy, so the flag reaches the model only through set, which must come
                // before saveSettings. The second callback closes the window without marking the
                // onboarding as completed.
                auto settings = self->model_.settings.get();
                settings.hasCompletedOnboarding = true;
                self->model_.settings.set(settings);
                self->model_.saveSettings();
                if (self->setupWindow_) self->setupWindow_->close();
                self->showPopover();
            },
            [self] {
                if (!self) return;
                if (self->setupWindow_) self->setupWindow_->close();
                self->showPopover();
            },
            tour, reduceMotion_);
    }
    if (popover_->isShown()) popover_->dismiss();
    setupWindow_->show();
    setupWindow_->raise();
    setupWindow_->activateWindow();
}

void StatusItemController::closeSetupWindow() {
    if (!setupWindow_) return;
    setupWindow_->close();
    // The window lives on until control returns to the event loop, so a handler of its own that is
    // still running can finish. Clearing the pointer at once lets openSetup build a new window
    // straight away.
    setupWindow_->deleteLater();
    setupWindow_ = nullptr;
}

void StatusItemController::restartTour() {
    // The old window must go first: openSetup would only raise it, in the mode it was created
    // with, and ignore the request for the tour.
    closeSetupWindow();
    openSetup(true);
}

}  // namespace halvex
