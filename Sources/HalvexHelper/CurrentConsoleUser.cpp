#include "HalvexHelper/CurrentConsoleUser.h"

#include <utility>

namespace halvex {

CurrentConsoleUser::CurrentConsoleUser(std::shared_ptr<ConsoleUserSource> source)
    : source_(std::move(source)), kept_(std::make_shared<Kept>()) {}

void CurrentConsoleUser::follow() {
    if (watch_) return;
    // The callbacks hold what they update, not this object, and may outlive it briefly.
    std::weak_ptr<Kept> kept = kept_;
    std::weak_ptr<ConsoleUserSource> source = source_;
    watch_ = source_->watchChanges(
        [kept, source] {
            const auto held = kept.lock();
            const auto system = source.lock();
            if (!held || !system) return;
            auto user = system->copyConsoleUser();
            std::lock_guard lock(held->mutex);
            held->user = std::move(user);
        },
        [kept] {
            if (const auto held = kept.lock()) {
                std::lock_guard lock(held->mutex);
                held->ended = true;
                held->following = false;
            }
        });
    if (!watch_) return;
    // Asked once the announcements run, so that no change falls between the two; and under
    // the lock, so that an announcement's answer, taken meanwhile, is kept after this one.
    std::lock_guard lock(kept_->mutex);
    kept_->user = source_->copyConsoleUser();
    kept_->following = !kept_->ended;
}

std::optional<UserIds> CurrentConsoleUser::copyConsoleUser() const {
    {
        std::lock_guard lock(kept_->mutex);
        if (kept_->following) return kept_->user;
    }
    return source_->copyConsoleUser();
}

}  // namespace halvex
