#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace halvex::test {

/// Calls `found` every 50 ms until it gives a value or `seconds` have passed; the value, or
/// none. For waiting on real processes, which take as long as the machine makes them.
template <typename Result>
std::optional<Result> pollFor(double seconds, const std::function<std::optional<Result>()>& found) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (auto result = found()) return result;
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

/// Polls `done` the same way; whether it came true.
inline bool pollUntil(double seconds, const std::function<bool()>& done) {
    return pollFor<bool>(seconds,
                         [&]() -> std::optional<bool> {
                             if (done()) return true;
                             return std::nullopt;
                         })
        .has_value();
}

}  // namespace halvex::test
