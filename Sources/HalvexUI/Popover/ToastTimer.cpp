/*
 * Gives each text shown one timeout and clears the message when it runs out. Message changes and
 * becoming visible both lead to follow, which ends the previous showing and queues an expiry. A
 * queued expiry is never cancelled: it carries the generation it was made for and does nothing
 * once that has moved on.
 */
#include "HalvexUI/Popover/ToastTimer.h"

#include <utility>

#include "Platform/Dispatch/DispatchQueue.h"

namespace halvex {

ToastTimer::ToastTimer(Published<std::optional<std::string>>& message, std::shared_ptr<DispatchQueue> queue)
    : message_(message), queue_(std::move(queue)), self_(std::make_shared<ToastTimer*>(this)) {
    // Observers hear the new text before the model stores it, so it is passed on.
    subscription_ = message_.subscribe([this](const std::optional<std::string>& text) {
        if (visible_) follow(text);
    });
}

ToastTimer::~ToastTimer() {
    *self_ = nullptr;
}

void ToastTimer::setVisible(bool visible) {
    if (visible == visible_) return;
    // Set before endShowing, so the clearing on hiding is not followed as a new text.
    visible_ = visible;
    if (visible) {
        follow(message_.get());
    } else {
        endShowing(message_.get());
    }
}

void ToastTimer::follow(const std::optional<std::string>& text) {
    // The same text assigned again keeps its running time.
    if (text == shown_) return;
    // The stored message may still be the old text here; comparing with that would clear it.
    endShowing(text);
    if (!text) return;
    shown_ = text;
    const std::uint64_t generation = ++generation_;
    std::weak_ptr<ToastTimer*> weak = self_;
    queue_->asyncAfter(showFor, [weak, generation] {
        const auto self = weak.lock();
        if (self && *self) (*self)->expire(generation);
    });
}

void ToastTimer::endShowing(const std::optional<std::string>& current) {
    if (!shown_) return;
    // Emptied before the message is cleared, so a nested follow(none) finds nothing changed and
    // returns.
    const std::string ended = *std::exchange(shown_, std::nullopt);
    ++generation_;
    if (current == ended) message_.set(std::nullopt);
}

void ToastTimer::expire(std::uint64_t generation) {
    if (generation != generation_ || !shown_) return;
    endShowing(message_.get());
}

}  // namespace halvex
