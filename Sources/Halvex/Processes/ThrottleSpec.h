#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Halvex/Processes/ThrottleKind.h"

namespace halvex {

/// A limit's kind with its parameters. Every field keeps its value whatever the
/// kind, so switching kinds in an editor loses nothing.
struct ThrottleSpec {
    ThrottleKind kind = ThrottleKind::efficiency;
    std::int64_t cap = 50;           ///< CPU cap, percent of one core
    std::int64_t milliwatts = 1000;  ///< power cap, milliwatts of CPU energy
    bool liftInFront = false;        ///< full speed while the limited app is in front

    bool operator==(const ThrottleSpec&) const = default;

    /// One short line naming the limit.
    std::string title() const;
    /// The JSON form; always all four keys.
    nlohmann::json toJSON() const;
    /// Reads the JSON form: "kind" must be one of the raw values, the other keys
    /// fall back to their defaults when missing or unreadable.
    static std::optional<ThrottleSpec> fromJSON(const nlohmann::json& value);

    /// Milliwatts as a short text ("500 mW", "2 W", "1.5 W").
    static std::string wattsText(std::int64_t milliwatts);
    /// A CPU cap as a share of cores ("50% of one core", "one core", "1.5 cores").
    static std::string coresText(std::int64_t cap);

    /// The processor's active core count, at least 1; read once per run.
    static int coreCount();
    /// The largest CPU cap that means anything: every core busy.
    static std::int64_t maxCap();
    /// The CPU caps editors offer on this machine.
    static const std::vector<std::int64_t>& capSteps();
    /// The CPU caps editors offer on a machine with `cores` cores.
    static std::vector<std::int64_t> capSteps(int cores);
    /// The power caps editors offer, in milliwatts, ascending.
    static const std::vector<std::int64_t>& powerSteps();
};

}  // namespace halvex

template <>
struct std::hash<halvex::ThrottleSpec> {
    std::size_t operator()(const halvex::ThrottleSpec& spec) const noexcept;
};
