#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace halvex {

class DispatchQueue;

/// A two-step confirmation: arming it opens a window of `window` seconds for the
/// confirming click, after which it disarms by itself. Re-arming restarts the
/// window, and a reset left over from an earlier arming never ends a newer one.
/// Used on the thread of `queue` (the main queue), by its clock.
class Confirmation {
public:
    static constexpr double window = 3.0;

    /// `changed` runs after the confirmation disarmed by itself.
    Confirmation(std::shared_ptr<DispatchQueue> queue, std::function<void()> changed);
    ~Confirmation();
    Confirmation(const Confirmation&) = delete;
    Confirmation& operator=(const Confirmation&) = delete;

    bool armed() const { return armed_; }
    void arm();
    void disarm();

private:
    std::shared_ptr<DispatchQueue> queue_;
    std::function<void()> changed_;
    bool armed_ = false;
    std::uint64_t generation_ = 0;
    std::shared_ptr<Confirmation*> self_;
};

}  // namespace halvex
