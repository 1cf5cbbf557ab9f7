#pragma once

#include <cstdint>
#include <string_view>

namespace halvex {

/// The application's keep-the-system-awake and keep-the-display-awake power assertions.
/// Used from one thread; dropping the manager releases nothing (the system drops a
/// process's assertions when it exits).
class AssertionManager final {
public:
    AssertionManager() = default;

    /// Holds or releases the keep-the-system-awake assertion; `reason` names a new one.
    void setPreventSleep(bool on, std::string_view reason);
    /// Holds or releases the keep-the-display-awake assertion.
    void setDisplayAwake(bool on, std::string_view reason);
    /// Releases both, the system one first.
    void releaseAll();

    /// Identifiers of the held assertions; 0 when none is held.
    std::uint32_t preventSleepID() const { return preventSleepID_; }
    std::uint32_t displayAwakeID() const { return displayAwakeID_; }

private:
    static void set(std::uint32_t& id, std::string_view type, bool on, std::string_view reason);

    std::uint32_t preventSleepID_ = 0;
    std::uint32_t displayAwakeID_ = 0;
};

}  // namespace halvex
