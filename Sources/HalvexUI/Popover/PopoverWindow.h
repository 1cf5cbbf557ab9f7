#pragma once

#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>

#include "HalvexUI/Popover/PopoverView.h"

namespace halvex {

class AppModel;
class NotificationCenter;

/// The dashboard's window: a frameless popup that hosts the one dashboard view of
/// the run, anchored under the status item's icon, with a hairline edge. It closes when the user clicks
/// elsewhere or presses Escape on the home screen; Escape on another screen goes
/// back home.
class PopoverWindow : public QWidget {
    Q_OBJECT

public:
    PopoverWindow(AppModel& model, NotificationCenter& notifications, std::function<void()> openSettings,
                  std::function<void()> quit, QWidget* parent = nullptr);
    /// With the dashboard's options (tests: a health reader, no animation).
    PopoverWindow(AppModel& model, NotificationCenter& notifications, std::function<void()> openSettings,
                  std::function<void()> quit, PopoverView::Options options, QWidget* parent = nullptr);

    /// Shows the window under `anchor` (the status item's icon, in screen
    /// coordinates), or at the top-right corner of the screen without one. The keys go to
    /// the control that had them when it last closed, or to the screen's first; `reason`
    /// says how it opened (a click on the icon draws no focus ring).
    void showAnchored(std::optional<QRect> anchor, Qt::FocusReason reason = Qt::PopupFocusReason);
    /// Closes the window if it is shown.
    void dismiss();
    bool isShown() const { return isVisible(); }

    PopoverView& view() { return *view_; }
    /// Where the window goes for `anchor` on a screen whose available area is
    /// `screen`: centred under the anchor, kept inside the screen.
    static QPoint placement(const QSize& size, std::optional<QRect> anchor, const QRect& screen);

Q_SIGNALS:
    /// The window closed, by `dismiss()`, a click elsewhere or Escape on the home screen.
    void closed();
    /// A press of `button` at `global` (screen coordinates) outside the window, which
    /// closed it. The press goes no further: whatever it was meant for hears of it here.
    void pressedOutside(QPoint global, Qt::MouseButton button);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void place();

    PopoverView* view_;
    std::optional<QRect> anchor_;
};

}  // namespace halvex
