#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Halvex/Model/Published.h"

namespace halvex {

class DispatchQueue;

/// Clears the model's status text 2.2 s after the dashboard began showing it,
/// unless the text changed meanwhile. Only a shown dashboard counts time: a text
/// set while it is hidden waits for the next opening. When the showing ends early
/// (the text changed, or the dashboard was hidden), the text is cleared at once
/// if it is still the one shown, and left alone if it changed.
class ToastTimer {
public:
    static constexpr double showFor = 2.2;

    /// Works on `message`; waits on `queue` (the main queue), by its clock.
    ToastTimer(Published<std::optional<std::string>>& message, std::shared_ptr<DispatchQueue> queue);
    ~ToastTimer();
    ToastTimer(const ToastTimer&) = delete;
    ToastTimer& operator=(const ToastTimer&) = delete;

    /// The dashboard came on screen or went away.
    void setVisible(bool visible);
    /// The text whose 2.2 s run now; none while nothing is shown.
    const std::optional<std::string>& shown() const { return shown_; }

private:
    void follow(const std::optional<std::string>& text);
    void endShowing(const std::optional<std::string>& current);
    void expire(std::uint64_t generation);

    Published<std::optional<std::string>>& message_;
    std::shared_ptr<DispatchQueue> queue_;
    Subscription subscription_;
    std::shared_ptr<ToastTimer*> self_;
    std::optional<std::string> shown_;
    std::uint64_t generation_ = 0;
    bool visible_ = false;
};

}  // namespace halvex
