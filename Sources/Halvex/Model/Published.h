#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace halvex {

/// A value whose every assignment notifies its subscribers, also when the value is
/// unchanged: subscribers that care only about real changes compare for themselves.
/// Used on one thread (the main thread); subscribers run synchronously, in the order
/// they subscribed, after the new value is stored.
template <class T>
class Published {
public:
    using Observer = std::function<void(const T&)>;

    /// Ends its subscription when dropped (or when `cancel()` is called).
    class Subscription {
    public:
        Subscription() = default;
        Subscription(std::weak_ptr<std::map<std::uint64_t, Observer>> observers, std::uint64_t id)
            : observers_(std::move(observers)), id_(id) {}
        Subscription(Subscription&& other) noexcept { *this = std::move(other); }
        Subscription& operator=(Subscription&& other) noexcept {
            if (this != &other) {
                cancel();
                observers_ = std::move(other.observers_);
                id_ = other.id_;
                other.observers_.reset();
            }
            return *this;
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { cancel(); }

        void cancel() {
            if (auto observers = observers_.lock()) observers->erase(id_);
            observers_.reset();
        }

    private:
        std::weak_ptr<std::map<std::uint64_t, Observer>> observers_;
        std::uint64_t id_ = 0;
    };

    Published() = default;
    explicit Published(T value) : value_(std::move(value)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return value_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }
    operator const T&() const { return value_; }

    /// Stores `value` and notifies every subscriber.
    Published& operator=(T value) {
        value_ = std::move(value);
        notify();
        return *this;
    }

    /// Changes the value in place and notifies once afterwards.
    template <class Change>
    void modify(Change&& change) {
        change(value_);
        notify();
    }

    /// Calls `observer` after every later assignment.
    [[nodiscard]] Subscription subscribe(Observer observer) {
        const auto id = nextID_++;
        observers_->emplace(id, std::move(observer));
        return Subscription(observers_, id);
    }

    /// Assignments so far; lets tests see that an unchanged value was published again.
    std::uint64_t publishCount() const { return publishCount_; }

private:
    void notify() {
        ++publishCount_;
        // A copy, so an observer may subscribe or cancel while being notified.
        const auto observers = *observers_;
        for (const auto& [id, observer] : observers) {
            if (observers_->count(id)) observer(value_);
        }
    }

    T value_{};
    std::shared_ptr<std::map<std::uint64_t, Observer>> observers_ =
        std::make_shared<std::map<std::uint64_t, Observer>>();
    std::uint64_t nextID_ = 0;
    std::uint64_t publishCount_ = 0;
};

}  // namespace halvex
