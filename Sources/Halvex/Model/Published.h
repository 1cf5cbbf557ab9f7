#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace halvex {

/// Ends a subscription when it goes (or when `cancel()` is called).
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ~Subscription() { cancel(); }
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    void cancel() {
        if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
    }

private:
    std::function<void()> cancel_;
};

/// A value that tells its observers of every assignment, also of one that leaves
/// it unchanged. Observers hear of a change before it takes effect: they are
/// handed the new value while `get()` still answers the old one. For one thread
/// (the main thread); an observer may subscribe or cancel while being told.
template <class T>
class Published {
public:
    using Observer = std::function<void(const T& newValue)>;

    Published() = default;
    explicit Published(T initial) : value_(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return value_; }

    void set(T value) {
        // A copy of the list: an observer that cancels or subscribes does not disturb the walk.
        const auto observers = observers_->entries;
        for (const auto& entry : observers) {
            if (entry->active) entry->observer(value);
        }
        value_ = std::move(value);
    }

    /// Calls `observer` with the new value at every assignment from now on.
    [[nodiscard]] Subscription subscribe(Observer observer) const {
        auto entry = std::make_shared<Entry>(Entry{std::move(observer), true});
        observers_->entries.push_back(entry);
        std::weak_ptr<Observers> list = observers_;
        return Subscription([list, entry] {
            entry->active = false;
            if (const auto observers = list.lock()) std::erase(observers->entries, entry);
        });
    }

private:
    struct Entry {
        Observer observer;
        bool active = true;
    };
    struct Observers {
        std::vector<std::shared_ptr<Entry>> entries;
    };

    T value_{};
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
};

}  // namespace halvex
