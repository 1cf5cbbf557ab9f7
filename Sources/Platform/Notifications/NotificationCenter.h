#pragma once

#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Dispatch/DispatchQueue.h"

namespace halvex {

/// The application's own notifications between its parts: a name and an
/// optional object. Any thread may post; every observer is called on the main
/// queue, in the order of posting, never inside `post`.
class NotificationCenter {
public:
    using Observer = std::function<void(const std::any& object)>;

    /// Keeps an observer registered for as long as it lives. Once it is gone (or
    /// cancelled), notifications already on their way to the observer are dropped.
    class Observation {
    public:
        Observation() = default;
        ~Observation() { cancel(); }
        Observation(Observation&& other) noexcept;
        Observation& operator=(Observation&& other) noexcept;
        Observation(const Observation&) = delete;
        Observation& operator=(const Observation&) = delete;
        void cancel();

    private:
        friend class NotificationCenter;
        struct Entry;
        explicit Observation(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
        std::shared_ptr<Entry> entry_;
    };

    explicit NotificationCenter(std::shared_ptr<DispatchQueue> mainQueue);

    /// Calls `observer` with the object of every later notification named `name`.
    /// Called on the main queue.
    [[nodiscard]] Observation observe(std::string name, Observer observer);
    /// Posts `name` with `object` (empty for a notification without one).
    void post(const std::string& name, std::any object = {});

private:
    struct Shared;
    std::shared_ptr<DispatchQueue> mainQueue_;
    std::shared_ptr<Shared> shared_;
};

/// Reads the object of a notification as a `T`; none when it carries no `T`.
template <class T>
const T* notificationObject(const std::any& object) {
    return std::any_cast<T>(&object);
}

}  // namespace halvex
