#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Clock.h"

namespace halvex {

/// Logs a condition that repeats (running out of descriptors, a user refused for their
/// share) once per episode: an episode of a kind ends once it has not come up for
/// `quietSeconds`, so that a peer that keeps it up costs one line, not one per connection.
class EpisodeLog {
public:
    static constexpr double quietSeconds = 10;

    explicit EpisodeLog(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)) {}

    /// Notes that `kind` came up now; logs `line` when that begins an episode of it.
    void occurred(const std::string& kind, const std::string& line);

private:
    std::shared_ptr<const Clock> clock_;
    std::mutex mutex_;
    /// By kind, the clock's uptime at which it last came up.
    std::map<std::string, double> lastSeen_;
};

}  // namespace halvex
