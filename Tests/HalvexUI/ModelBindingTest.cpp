/*
 * Pins down when a binding runs its update: once on binding, then once for all changes made before
 * the event loop turns, on the widget's thread, and no more after the widget is gone. Publishing
 * only leaves an update waiting; processPostedEvents lets it run. Two kinds of source feed the
 * binding, one that merely signals a change and one that calls its observers before the new value
 * is in place.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <QWidget>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "EventLoopWait.h"
#include "HalvexUI/Binding/ModelBinding.h"

namespace halvex {
namespace {

/// A minimal observer list, as the model's published properties offer one.
class Observers {
public:
    // The returned functions point back to this object, so it has to outlive every binding made
    // from it.
    Subscribe subscription() {
        return [this](std::function<void()> changed) -> Unsubscribe {
            std::lock_guard lock(mutex_);
            const int id = next_++;
            observers_[id] = std::move(changed);
            return [this, id] {
                std::lock_guard relock(mutex_);
                observers_.erase(id);
            };
        };
    }
    void publish() {
        std::map<int, std::function<void()>> copy;
        {
            // The lock covers only the copying. Observers run without it, since one that
            // unsubscribes takes the same non-recursive mutex and would otherwise deadlock.
            std::lock_guard lock(mutex_);
            copy = observers_;
        }
        for (auto& [id, observer] : copy) observer();
    }
    std::size_t count() {
        std::lock_guard lock(mutex_);
        return observers_.size();
    }

private:
    std::mutex mutex_;
    int next_ = 0;
    std::map<int, std::function<void()>> observers_;
};

TEST(MenuBarPlumbingBinding, UpdatesAtOnceThenOnceAfterEachStepOfChanges) {
    Observers level, state;
    QWidget widget;
    int updates = 0;
    ModelBinding::bind(&widget, {level.subscription(), state.subscription()}, [&] { ++updates; });
    EXPECT_EQ(updates, 1) << "the widget starts in step with the model";
    level.publish();
    state.publish();
    EXPECT_EQ(updates, 1) << "never inside the change itself";
    processPostedEvents();
    EXPECT_EQ(updates, 2) << "two changes of one step make one update";
    level.publish();
    processPostedEvents();
    EXPECT_EQ(updates, 3);
}

/// A published value that, like the model's, tells observers before it stores.
template <class T>
class TellsBeforeStoring {
public:
    struct Token {
        std::function<void()> end;
        void cancel() {
            // The function is taken out before it is called, so a second cancel does nothing.
            if (end) std::exchange(end, nullptr)();
        }
    };
    const T& get() const { return value_; }
    void set(T value) {
        auto copy = observers_;
        // During these calls get() still returns the old value: in set(42) on a fresh object, an
        // observer that reads it sees 0.
        for (auto& [id, observer] : copy) observer(value);
        value_ = std::move(value);
    }
    Token subscribe(std::function<void(const T&)> observer) const {
        const int id = next_++;
        observers_[id] = std::move(observer);
        return Token{[this, id] { observers_.erase(id); }};
    }
    std::size_t count() const { return observers_.size(); }

private:
    // Value-initialised, so an int starts at 0, the first value the test below expects.
    T value_{};
    mutable int next_ = 0;
    mutable std::map<int, std::function<void(const T&)>> observers_;
};

TEST(MenuBarPlumbingBinding, ReadsPublishedValuesOnlyOnceTheyAreStored) {
    TellsBeforeStoring<int> percent;
    std::vector<int> shown;
    {
        QWidget widget;
        ModelBinding::bind(&widget, {subscribeTo(percent)}, [&] { shown.push_back(percent.get()); });
        percent.set(42);
        percent.set(43);
        processPostedEvents();
        // 0 comes from the update on binding and 43 from the single merged one. Reading inside the
        // notifications would have given 0 and 42 instead.
        EXPECT_EQ(shown, (std::vector<int>{0, 43}));
        EXPECT_EQ(percent.count(), 1u);
    }
    EXPECT_EQ(percent.count(), 0u) << "the owner's end cancels the subscription";
}

TEST(MenuBarPlumbingBinding, ChangesFromOtherThreadsArePostedAndMerged) {
    Observers level;
    QWidget widget;
    // Atomic because a binding that ran its update on the publishing thread would touch these from
    // there.
    std::atomic<int> updates = 0;
    std::atomic<bool> offMain = false;
    ModelBinding::bind(&widget, {level.subscription()}, [&] {
        if (QThread::currentThread() != widget.thread()) offMain = true;
        ++updates;
    });
    std::thread([&] {
        for (int i = 0; i < 10; ++i) level.publish();
    }).join();
    // join() has returned, so all ten changes are made, yet no events have been processed here.
    EXPECT_EQ(updates.load(), 1) << "nothing runs off the main thread";
    processPostedEvents();
    EXPECT_EQ(updates.load(), 2) << "ten changes while one update waited make one update";
    EXPECT_FALSE(offMain.load());
}

TEST(MenuBarPlumbingBinding, EndsItsSubscriptionsWithTheOwner) {
    Observers level;
    int updates = 0;
    {
        auto widget = std::make_unique<QWidget>();
        ModelBinding::bind(widget.get(), {level.subscription()}, [&] { ++updates; });
        EXPECT_EQ(level.count(), 1u);
        // Leaves an update waiting when the widget is destroyed at the end of this block.
        std::thread([&] { level.publish(); }).join();
    }
    EXPECT_EQ(level.count(), 0u);
    processPostedEvents();
    // With no observers left this reaches nobody, so the count stays at the one update made on
    // binding.
    level.publish();
    EXPECT_EQ(updates, 1) << "an update posted before the owner went is dropped";
}

}  // namespace
}  // namespace halvex
