#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace halvex {

/// An alert: a message, an informative text, buttons (the first being the default) and,
/// when `checkBox` is not empty, a check box with that title. Every part is shown as
/// plain text: paths and error texts reach it.
struct Alert {
    std::string message;
    std::string informativeText;
    std::vector<std::string> buttons;
    std::string checkBox;

    bool operator==(const Alert&) const = default;
};

/// What the user did with an alert.
struct AlertAnswer {
    /// The index of the button pressed; an alert closed without one counts as its last
    /// button, the way out.
    std::size_t button = 0;
    /// The check box was ticked.
    bool checked = false;

    bool operator==(const AlertAnswer&) const = default;
};

/// Shows alerts on the main thread without waiting for them: the main loop, its timers
/// and its signals go on while an alert is open.
class AlertPresenter {
public:
    using Completion = std::function<void(AlertAnswer)>;

    virtual ~AlertPresenter() = default;
    /// Brings the application to the front.
    virtual void activateApplication() = 0;
    /// Shows `alert` and returns at once; `completion` runs on the main thread with the
    /// answer, or never when the application ends with the alert still open.
    virtual void present(const Alert& alert, Completion completion) = 0;
};

}  // namespace halvex
