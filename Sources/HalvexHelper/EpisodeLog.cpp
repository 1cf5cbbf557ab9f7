#include "HalvexHelper/EpisodeLog.h"

#include "HalvexCore/Logger/HXLog.h"

namespace halvex {

void EpisodeLog::occurred(const std::string& kind, const std::string& line) {
    std::unique_lock lock(mutex_);
    const double now = clock_->uptime();
    // Episodes that have ended are forgotten, so that the kinds kept stay few.
    std::erase_if(lastSeen_, [now](const auto& entry) { return now - entry.second >= quietSeconds; });
    const bool begins = !lastSeen_.contains(kind);
    lastSeen_[kind] = now;
    lock.unlock();
    if (begins) HXLog::file(line);
}

}  // namespace halvex
