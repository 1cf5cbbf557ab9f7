#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace halvex::test {

/// Polls `done` every 50 ms for up to `seconds`; whether it came true. For waiting on real
/// processes, which take as long as the machine makes them.
inline bool pollUntil(double seconds, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace halvex::test
