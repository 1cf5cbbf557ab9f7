/*
 * Delivers named notifications to observers through the main queue. The centre's list and the
 * Observation handed to the caller share one entry per observer. Posting copies the matching
 * entries under the lock and calls them later, so cancelling has to do two things: take the entry
 * off the list and mark it inactive for deliveries already queued.
 */
#include "Platform/Notifications/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace halvex {

struct NotificationCenter::Observation::Entry {
    std::string name;
    Observer observer;
    std::atomic<bool> active{true};
    // Weak, so that an Observation may outlive the centre and the list and its entries do not keep
    // each other alive.
    std::weak_ptr<NotificationCenter::Shared> owner;
};

struct NotificationCenter::Shared {
    std::mutex mutex;
    std::vector<std::shared_ptr<Observation::Entry>> entries;

    void remove(const Observation::Entry* entry) {
        std::lock_guard lock(mutex);
        std::erase_if(entries, [entry](const auto& candidate) { return candidate.get() == entry; });
    }
};

NotificationCenter::Observation::Observation(Observation&& other) noexcept
    : entry_(std::exchange(other.entry_, nullptr)) {}

NotificationCenter::Observation& NotificationCenter::Observation::operator=(Observation&& other) noexcept {
    if (this != &other) {
        // Dropping the pointer alone would leave the old entry in the list, still receiving
        // notifications.
        cancel();
        entry_ = std::exchange(other.entry_, nullptr);
    }
    return *this;
}

void NotificationCenter::Observation::cancel() {
    auto entry = std::exchange(entry_, nullptr);
    if (!entry) return;
    entry->active = false;
    // The local `entry` keeps the observer alive past the removal, so its destructor does not run
    // while the mutex is held.
    if (auto owner = entry->owner.lock()) owner->remove(entry.get());
}

NotificationCenter::NotificationCenter(std::shared_ptr<DispatchQueue> mainQueue)
    : mainQueue_(std::move(mainQueue)), shared_(std::make_shared<Shared>()) {}

NotificationCenter::Observation NotificationCenter::observe(std::string name, Observer observer) {
    auto entry = std::make_shared<Observation::Entry>();
    entry->name = std::move(name);
    entry->observer = std::move(observer);
    entry->owner = shared_;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->entries.push_back(entry);
    }
    return Observation(std::move(entry));
}

void NotificationCenter::post(const std::string& name, std::any object) {
    std::vector<std::shared_ptr<Observation::Entry>> receivers;
    {
        // The lock covers just the copying. An observer registered after this point does not get
        // this notification.
        std::lock_guard lock(shared_->mutex);
        for (const auto& entry : shared_->entries) {
            if (entry->name == name) receivers.push_back(entry);
        }
    }
    if (receivers.empty()) return;
    mainQueue_->async([receivers = std::move(receivers), object = std::move(object)] {
        for (const auto& entry : receivers) {
            if (entry->active) entry->observer(object);
        }
    });
}

}  // namespace halvex
