#include "HalvexHelper/RefusalLog.h"

#include <string>

#include "HalvexCore/Logger/HXLog.h"

namespace halvex {

RefusalLog::RefusalLog(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)) {
    windowStart_ = clock_->uptime();
}

void RefusalLog::refused(uid_t uid) {
    std::lock_guard lock(mutex_);
    const double now = clock_->uptime();
    if (now - windowStart_ >= windowSeconds) {
        windowStart_ = now;
        loggedInWindow_ = 0;
    }
    if (loggedInWindow_ >= burst) {
        ++suppressed_;
        return;
    }
    ++loggedInWindow_;
    if (suppressed_ > 0) {
        HXLog::file(std::to_string(suppressed_) + " more connections were rejected without a log line");
        suppressed_ = 0;
    }
    HXLog::file("rejected connection from uid " + std::to_string(uid));
}

}  // namespace halvex
