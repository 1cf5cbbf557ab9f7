#pragma once

#include <string>
#include <vector>

namespace halvex {

/// A modal alert: a message, an informative text and buttons, the first being the default.
struct Alert {
    std::string message;
    std::string informativeText;
    std::vector<std::string> buttons;

    bool operator==(const Alert&) const = default;
};

/// Shows modal alerts on the main thread.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    /// Brings the application to the front.
    virtual void activateApplication() = 0;
    /// Shows `alert` and waits for the user; returns the index of the button pressed.
    virtual std::size_t runModal(const Alert& alert) = 0;
};

}  // namespace halvex
