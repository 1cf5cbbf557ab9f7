/*
 * Arms a flag and queues a delayed reset, which acts only if the object still lives and its
 * generation is unchanged.
 */
#include "Halvex/Energy/Confirmation.h"

#include "Platform/Dispatch/DispatchQueue.h"

namespace halvex {

Confirmation::Confirmation(std::shared_ptr<DispatchQueue> queue, std::function<void()> changed)
    : queue_(std::move(queue)), changed_(std::move(changed)), self_(std::make_shared<Confirmation*>(this)) {}

Confirmation::~Confirmation() {
    *self_ = nullptr;
}

void Confirmation::arm() {
    armed_ = true;
    const std::uint64_t generation = ++generation_;
    std::weak_ptr<Confirmation*> weak = self_;
    // Armed at 0 s and again at 2 s, the reset at 3 s finds generation 1 outdated; the one at 5 s
    // disarms.
    queue_->asyncAfter(window, [weak, generation] {
        const auto self = weak.lock();
        if (!self || !*self) return;
        Confirmation& confirmation = **self;
        if (confirmation.generation_ != generation || !confirmation.armed_) return;
        confirmation.armed_ = false;
        if (confirmation.changed_) confirmation.changed_();
    });
}

void Confirmation::disarm() {
    armed_ = false;
    ++generation_;
}

}  // namespace halvex
