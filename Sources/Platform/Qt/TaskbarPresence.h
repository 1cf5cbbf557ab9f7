#pragma once

#include <QObject>
#include <optional>

class QWidget;

namespace halvex {

/// Whether the application's windows show in the desktop's taskbar, the stand-in
/// for the Dock icon: while hidden (the default) every window carries the
/// skip-taskbar hint, from before it is first shown; a change applies at once to
/// the windows already open. Without an X11 display it only keeps the choice.
class TaskbarPresence final : public QObject {
    Q_OBJECT

public:
    /// Shows (`true`) or hides the windows from the taskbar from now on.
    static void setShown(bool shown);
    static bool shown();
    /// Whether `window` carries the hint on the display now; none without X11.
    static std::optional<bool> skipsTaskbar(const QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TaskbarPresence(QObject* parent);
    static TaskbarPresence& instance();
    static void apply(QWidget& window);

    bool shown_ = false;
};

}  // namespace halvex
