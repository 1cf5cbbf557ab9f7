#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace halvex {

class ChargeActions;
class NotificationCenter;
class WindowActions;

/// Performs "halvex:" links. The model's and the status item's actions are absent
/// until they exist; what needs a missing one does nothing.
class UrlHandler {
public:
    UrlHandler(NotificationCenter& notifications) : notifications_(notifications) {}

    void setTargets(ChargeActions* charge, WindowActions* windows) {
        charge_ = charge;
        windows_ = windows;
    }

    /// Performs one link; anything it cannot read is ignored.
    void handle(std::string_view url);
    /// Performs every link in the order given.
    void handle(const std::vector<std::string>& urls);

private:
    NotificationCenter& notifications_;
    ChargeActions* charge_ = nullptr;
    WindowActions* windows_ = nullptr;
};

}  // namespace halvex
