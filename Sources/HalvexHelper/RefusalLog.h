#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <mutex>

#include "Platform/Clock.h"

namespace halvex {

/// Logs refused connections without letting a peer that keeps connecting flood the log:
/// at most `burst` lines per `windowSeconds`; the refusals left out are counted in one
/// line once logging resumes.
class RefusalLog {
public:
    static constexpr std::size_t burst = 10;
    static constexpr double windowSeconds = 60;

    explicit RefusalLog(std::shared_ptr<const Clock> clock);

    /// Records one refused peer.
    void refused(uid_t uid);

private:
    std::shared_ptr<const Clock> clock_;
    std::mutex mutex_;
    double windowStart_ = 0;
    std::size_t loggedInWindow_ = 0;
    std::size_t suppressed_ = 0;
};

}  // namespace halvex
