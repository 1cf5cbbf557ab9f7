#pragma once

#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>

namespace halvex {

class AppModel;
class NotificationCenter;

/// The dashboard's window: a frameless popup that hosts the one dashboard view of
/// the run, anchored under the status item's icon.
class PopoverWindow : public QWidget {
    Q_OBJECT

public:
    PopoverWindow(AppModel& model, NotificationCenter& notifications, std::function<void()> openSettings,
                  std::function<void()> quit, QWidget* parent = nullptr);

    /// Shows the window under `anchor` (the status item's icon, in screen
    /// coordinates), or at the top-right corner of the screen without one.
    void showAnchored(std::optional<QRect> anchor);
    /// Closes the window if it is shown.
    void dismiss();
    bool isShown() const { return isVisible(); }

Q_SIGNALS:
    /// The window closed, by `dismiss()`, a click elsewhere or Escape on the home screen.
    void closed();
};

}  // namespace halvex
