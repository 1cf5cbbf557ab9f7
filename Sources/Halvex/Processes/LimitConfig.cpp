/*
 * Turns a user's limit into the mode and budget the engine enforces, and sizes the token bucket
 * from that budget. The budget is floored again when it is read, so a configuration built without
 * forSpec still gets a usable one.
 */
#include "Halvex/Processes/LimitConfig.h"

#include <algorithm>
#include <cmath>

namespace halvex {

double LimitConfig::budget() const {
    switch (mode.kind) {
        case Mode::Kind::cpu:
            // The finite test comes first because std::max alone would let infinity through.
            return std::isfinite(mode.budget) ? std::max(mode.budget, minimumCores) : minimumCores;
        case Mode::Kind::power:
            return std::isfinite(mode.budget) ? std::max(mode.budget, minimumWatts) : minimumWatts;
        case Mode::Kind::priority:
        case Mode::Kind::pause:
            break;
    }
    return 0;
}

double LimitConfig::bucketSize() const {
    switch (mode.kind) {
        case Mode::Kind::cpu:
            // Sized from the floored budget: 0.05 cores gives 0.3 CPU-seconds, 4 cores give 2.0.
            return std::clamp(budget(), 0.3, 2.0);
        case Mode::Kind::power:
            return std::clamp(budget(), 1.0, 6.0);
        case Mode::Kind::priority:
        case Mode::Kind::pause:
            break;
    }
    return 0;
}

LimitConfig LimitConfig::forSpec(const ThrottleSpec& spec, std::int64_t maxCap) {
    switch (spec.kind) {
        case ThrottleKind::efficiency:
            return {Mode::priority(), spec.liftInFront};
        case ThrottleKind::cap: {
            // The ceiling is raised to 5 as well, so a maxCap of 0 still yields 5, or 0.05 cores.
            const std::int64_t cap =
                std::min(std::max<std::int64_t>(spec.cap, 5), std::max<std::int64_t>(maxCap, 5));
            return {Mode::cpu(double(cap) / 100.0), spec.liftInFront};
        }
        case ThrottleKind::power:
            return {Mode::power(double(std::max<std::int64_t>(spec.milliwatts, 50)) / 1000.0),
                    spec.liftInFront};
        case ThrottleKind::pause:
            return {Mode::pause(), true};
    }
    return {};
}

}  // namespace halvex
