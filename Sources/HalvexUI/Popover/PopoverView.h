#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "Halvex/MenuBar/PopoverRoute.h"
#include "HalvexCore/Battery/MacOSHealthInfo.h"
#include "Platform/Notifications/NotificationCenter.h"

class QScrollArea;
class QVariantAnimation;

namespace halvex {

class AppModel;
class PopoverHome;
class SubPane;
class ToastBubble;
class ToastTimer;

/// The dashboard: its home screen and one sub-pane for every other route, in a
/// scroll view 320 wide whose height follows the content. Made once and kept for
/// the run, so it keeps its state between openings. Follows the route
/// notification, starts and stops the energy monitor as the route changes, reads
/// the system's health figures in the background each time it comes on screen,
/// and shows the model's status text as a toast.
class PopoverView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int popoverWidth = 320;
    static constexpr double initialContentHeight = 420;
    /// Without a screen the popover is at most this high.
    static constexpr double heightWithoutScreen = 740;
    /// The column's inset on every side.
    static constexpr int inset = 12;

    struct Options {
        /// The system's health figures; blocks, so it runs off the main thread.
        /// By default the battery reader's, cached for 600 s.
        std::function<std::optional<MacOSHealthInfo>()> readHealth;
        /// Route changes slide and fade; tests switch at once.
        bool animated = true;
    };

    PopoverView(AppModel& model, NotificationCenter& notifications, std::function<void()> openSettings,
                std::function<void()> quit, Options options, QWidget* parent = nullptr);
    ~PopoverView() override;

    /// Shows `route`'s screen. The focus goes with it: onto a sub-pane's back control, or
    /// back home onto the row that leads to the screen left, given for `reason` (a key's
    /// shows the ring; any other shows the focus as the last move by a user left it).
    void go(PopoverRoute route, Qt::FocusReason reason = Qt::OtherFocusReason);
    PopoverRoute route() const { return route_; }
    /// The popover closed: back to home, and the toast's time ends.
    void popoverDidClose();

    /// The measured height of the column, insets included.
    double contentHeight() const { return contentHeight_; }
    /// The popover's size: 320 wide, as high as the content up to the screen's limit.
    QSize preferredSize() const;
    /// The height for `contentHeight` with a visible screen frame of `visibleHeight`
    /// (none without a screen): at most that frame less 60.
    static int popoverHeight(double contentHeight, std::optional<double> visibleHeight);

    PopoverHome& home() { return *home_; }
    SubPane& subPane() { return *subPane_; }
    const std::optional<MacOSHealthInfo>& macOSHealth() const { return macOSHealth_; }
    /// The toast's text while it is shown.
    std::optional<QString> toast() const;
    /// True while a route change is still moving.
    bool isSwitching() const;

Q_SIGNALS:
    void preferredSizeChanged(QSize size);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyEnergyRule(PopoverRoute route);
    void placeFocus(PopoverRoute left, Qt::FocusReason reason);
    void switchColumns(bool toHome);
    void placeColumns(double progress);
    void scheduleMeasure();
    void measure();
    void readHealth();
    void refreshToast();
    void animateToast(QPoint to, double opacity, std::function<void()> done);
    QWidget* currentColumn() const;

    AppModel& model_;
    Options options_;
    PopoverRoute route_ = PopoverRoute::home;
    double contentHeight_ = initialContentHeight;
    std::optional<MacOSHealthInfo> macOSHealth_;
    QScrollArea* scroll_;
    QWidget* stack_;
    PopoverHome* home_;
    SubPane* subPane_;
    ToastBubble* toast_;
    QVariantAnimation* slide_;
    QVariantAnimation* toastMove_;
    bool toastShowing_ = false;
    bool towardHome_ = true;
    bool measurePending_ = false;
    std::unique_ptr<ToastTimer> toastTimer_;
    NotificationCenter::Observation routeObservation_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace halvex
