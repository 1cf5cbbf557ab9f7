#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "ApplicationOnDesktop.h"

namespace halvex::test {

/// One Tab stop of a window, as the keyboard met it.
struct WalkedStop {
    QPointer<QWidget> widget;
    /// What an assistive tool reads for it: the label that names it, else its name, or
    /// for a list the name of the item it stands on.
    std::string name;
    /// It drew the kit's focus ring while it held the focus.
    bool ring = false;
};

/// The application's windows (settings, first run) on the desktop of the run, walked with
/// the X server's own Tab key from control to control.
class WindowFocusWalk : public ApplicationOnDesktop {
protected:
    /// Presses `key` as a user does, and lets the application answer.
    void press(unsigned key);
    /// Presses Tab until the focus comes back to where the walk began, or `limit` times;
    /// each stop once, in the order met, starting with the first after the focus of now.
    std::vector<WalkedStop> walk(int limit = 80);
    /// The same, turned round to begin at the first stop named `first` (the walk goes
    /// round from the last stop to the first).
    std::vector<WalkedStop> walkFrom(const std::string& first, int limit = 80);
    /// Presses Tab until the focus is on `control`; whether it got there.
    bool tabTo(const QWidget& control);
    /// Walks round the window of the focus and checks that its stops are those of `labels`,
    /// in that order, each read by its label, and that each showed the ring.
    void expectStops(const std::vector<std::string>& labels);
    /// Closes `window` and waits until it is gone.
    void closeWindow(QWidget& window);

    /// The name an assistive tool reads for `widget`.
    static std::string accessibleName(QWidget& widget);
};

}  // namespace halvex::test
