#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "Halvex/MenuBar/PopoverRoute.h"
#include "HalvexCore/Battery/MacOSHealthInfo.h"

namespace halvex {

class AppModel;
class NotificationCenter;
class SubPaneHeader;

/// What a sub-pane reads of the dashboard around it.
struct SubPaneContext {
    AppModel& model;
    NotificationCenter& notifications;
    /// The back control: returns the dashboard to its home screen, the focus moving there
    /// for `reason` (Escape's is a key's).
    std::function<void(Qt::FocusReason reason)> goHome;
    /// Opens the settings window.
    std::function<void()> openSettings;
    /// The health figures the system reported, as the dashboard last read them.
    std::function<std::optional<MacOSHealthInfo>()> macOSHealth;
};

/// Every dashboard screen but home: a header with a back control and the route's
/// title, and below it the route's screen, made afresh each time a route is shown.
/// Escape anywhere in it goes back, like the back control. It takes no focus of its own:
/// the key comes up to it from the control inside that has the focus.
class SubPane : public QWidget {
    Q_OBJECT

public:
    explicit SubPane(SubPaneContext context, QWidget* parent = nullptr);
    ~SubPane() override;

    /// Shows `route`'s screen (never `home`).
    void showRoute(PopoverRoute route);
    PopoverRoute route() const { return route_; }

    SubPaneHeader& header() const { return *header_; }
    /// The current route's screen; null before the first route.
    QWidget* screen() const { return screen_; }

    /// The dashboard read the system's health figures again: the analytics screen shows them.
    void healthChanged();
    /// Opens the settings window and then selects its energy rules.
    void openEnergyRules();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* makeScreen(PopoverRoute route);

    SubPaneContext context_;
    PopoverRoute route_ = PopoverRoute::limit;
    SubPaneHeader* header_;
    QWidget* screen_ = nullptr;
};

/// The header's title for `route`: "Charge limit", "Actions", "Analytics",
/// "Energy use"; empty for home.
QString subPaneTitle(PopoverRoute route);

}  // namespace halvex
