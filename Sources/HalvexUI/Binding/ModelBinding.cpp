/*
 * Turns change callbacks, on whatever thread they come, into merged updates on the binding's own
 * thread. A callback sets pending under the mutex and posts one queued call, which clears pending
 * and runs the update. The destructor clears the back pointer before it unsubscribes, so a late
 * callback finds no binding and does nothing.
 */
#include "HalvexUI/Binding/ModelBinding.h"

#include <QMetaObject>
#include <mutex>

namespace halvex {

/// What the observer callbacks hold: the binding while it lives, and whether a
/// posted update is still waiting. The mutex keeps the binding alive while a
/// callback on another thread posts to it.
struct ModelBinding::Shared {
    std::mutex mutex;
    ModelBinding* binding = nullptr;
    bool pending = false;
};

ModelBinding::ModelBinding(QObject* owner, std::function<void()> update)
    : QObject(owner), update_(std::move(update)), shared_(std::make_shared<Shared>()) {
    shared_->binding = this;
}

ModelBinding* ModelBinding::bind(QObject* owner, std::vector<Subscribe> subscriptions,
                                 std::function<void()> update) {
    auto* binding = new ModelBinding(owner, std::move(update));
    for (auto& subscribe : subscriptions) {
        if (!subscribe) continue;
        std::weak_ptr<Shared> weak = binding->shared_;
        Unsubscribe unsubscribe = subscribe([weak] {
            const auto shared = weak.lock();
            if (!shared) return;
            std::unique_lock lock(shared->mutex);
            ModelBinding* target = shared->binding;
            if (!target) return;
            // The call already posted will read the newest state, so three changes before it runs
            // give one update.
            if (shared->pending) return;
            shared->pending = true;
            QMetaObject::invokeMethod(
                target,
                [shared] {
                    ModelBinding* binding = nullptr;
                    {
                        std::lock_guard relock(shared->mutex);
                        // Cleared before the update runs, so a change reported during the update
                        // posts another instead of being lost.
                        shared->pending = false;
                        binding = shared->binding;
                    }
                    // Runs outside the lock: an update that sets off a callback on this thread
                    // would otherwise lock the mutex twice.
                    if (binding) binding->changed();
                },
                Qt::QueuedConnection);
        });
        if (unsubscribe) binding->unsubscribes_.push_back(std::move(unsubscribe));
    }
    // Comes after subscribing, so no change can slip between the first update and the
    // subscriptions.
    binding->refresh();
    return binding;
}

ModelBinding::~ModelBinding() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->binding = nullptr;
    }
    for (auto& unsubscribe : unsubscribes_) unsubscribe();
}

void ModelBinding::refresh() {
    if (update_) update_();
}

void ModelBinding::changed() {
    refresh();
}

}  // namespace halvex
