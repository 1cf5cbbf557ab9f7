#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>

#include "Halvex/App/WindowActions.h"
#include "Halvex/MenuBar/MenuBarConfig.h"
#include "Halvex/MenuBar/MenuBarReading.h"
#include "Halvex/MenuBar/StatusMenuModel.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "Platform/Notifications/NotificationCenter.h"

class QMenu;
class QTimer;
class QSystemTrayIcon;

namespace halvex {

class AppModel;
class PopoverWindow;
class SettingsWindow;
class SetupWindow;

/// Everything the user reaches from the tray: the status item with its drawn image,
/// tooltip and accessible text, the dashboard popup, the right-click menu, and the
/// settings and first-run windows. Made once, with the model, before the model starts.
class StatusItemController final : public QObject, public WindowActions {
    Q_OBJECT

public:
    /// The key of the image last drawn: the image changes only when this does.
    struct RenderKey {
        MenuBarConfig config;
        MenuBarReading reading;
        /// The tray's slot for the icon, in device pixels.
        QSize slot;
        double devicePixelRatio = 1;
        /// The tray panel's colour behind the icon.
        QColor panel;
        bool operator==(const RenderKey&) const = default;
    };

    /// `quit` ends the application. Without
    /// `trayAvailable` there is no status-item button: clicks, the menu and the image
    /// do nothing, and windows open only through links and the application.
    StatusItemController(AppModel& model, NotificationCenter& notifications, std::function<void()> quit,
                         bool trayAvailable = systemTrayAvailable(), QObject* parent = nullptr);
    /// The desktop shows tray icons.
    static bool systemTrayAvailable();
    ~StatusItemController() override;

    /// Toggles the dashboard; `reason` says how it was asked for (a click on the icon
    /// opens it without a focus ring).
    void showPopover(Qt::FocusReason reason = Qt::PopupFocusReason);
    /// Builds the right-click menu anew and shows it under the icon, unless it is open already.
    void showMenu();
    /// The menu for the model's state now (not shown).
    QMenu* buildMenu();
    /// Runs a menu row's command.
    void perform(StatusMenuCommand command, int tag = 0);

    void show(PopoverRoute route) override;
    void openSettings() override;
    void openSetup(std::optional<bool> startWithTour) override;
    void restartTour() override;

    /// The desktop's reduce-motion setting, once it has answered (off until then); the
    /// first-run window opened after that follows it.
    void setReduceMotion(bool on) { reduceMotion_ = on; }

    /// Refreshes the image (when its key changed), tooltip and accessible text.
    void updateButton();

    /// Whether there is a status-item button at all (a tray to show it in).
    bool hasButton() const;
    QSystemTrayIcon* trayIcon() const { return tray_; }
    PopoverWindow* popover() const { return popover_; }
    SettingsWindow* settingsWindow() const;
    SetupWindow* setupWindow() const;
    /// How many times the image was drawn.
    int redrawCount() const { return redraws_; }
    const std::optional<RenderKey>& lastRender() const { return lastRender_; }
    const QString& accessibleText() const { return accessibleText_; }
    /// The image last drawn, for the tray's slot.
    const QImage& image() const { return image_; }
    /// The slot the tray gives the icon, in device pixels; a common size until the tray tells.
    QSize slotPixels() const;
    /// The panel colour the readout is drawn against: read from the screen where it
    /// can be, else a dark panel.
    QColor panelColor() const;
    /// Takes a panel colour learnt elsewhere (tests, and the screen reading).
    void setPanelColor(std::optional<QColor> color);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Opens the dashboard on `route` (where it was without one); `reason` as for showPopover.
    void openPopover(std::optional<PopoverRoute> route, Qt::FocusReason reason);
    void closeSetupWindow();
    void scheduleUpdate();
    /// The tray's icon moved or changed size: read the panel again once it has settled.
    void slotChanged();

    AppModel& model_;
    NotificationCenter& notifications_;
    std::function<void()> quit_;
    QSystemTrayIcon* tray_ = nullptr;
    PopoverWindow* popover_ = nullptr;
    QPointer<SettingsWindow> settingsWindow_;
    QPointer<SetupWindow> setupWindow_;
    /// The right-click menu while it is open.
    QPointer<QMenu> menu_;
    std::optional<RenderKey> lastRender_;
    QString accessibleText_;
    QImage image_;
    int redraws_ = 0;
    /// When the dashboard last closed: a click on the icon closes the popup before the
    /// icon hears of it, and that click must not open it again.
    QElapsedTimer sinceClosed_;
    bool updateScheduled_ = false;
    bool reduceMotion_ = false;
    std::optional<QColor> panel_;
    QTimer* panelReading_ = nullptr;
    NotificationCenter::Observation tourObservation_;
};

}  // namespace halvex
