#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace halvex::test {

/// How long a test waits for an outcome: a minute, which a loaded machine never takes for
/// what takes it a moment when quiet, and which only a fault runs out.
inline constexpr double faultSeconds = 60;

/// Calls `found` until it gives a value or `seconds` have passed; the value, or none. The
/// gaps between calls grow from 1 ms to 50 ms, so that what another thread does at once is
/// seen at once and real processes, which take as long as the machine makes them, are not
/// polled in a busy loop. Give a bound that only a fault runs out, never a loaded machine.
template <typename Result>
std::optional<Result> pollFor(double seconds, const std::function<std::optional<Result>()>& found) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto gap = std::chrono::milliseconds(1);
    for (;;) {
        if (auto result = found()) return result;
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(gap);
        gap = std::min(gap * 2, std::chrono::milliseconds(50));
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

/// Polls `holds` until it has come true and then stayed true for `steady` seconds, within
/// `seconds` in all; whether it did. For a state that may show for a moment before the one
/// awaited brings it to stay.
inline bool pollUntilSteady(double seconds, double steady, const std::function<bool()>& holds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const double left =
            std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !pollUntil(left, holds)) return false;
        if (!pollUntil(steady, [&] { return !holds(); })) return true;
    }
}

}  // namespace halvex::test
