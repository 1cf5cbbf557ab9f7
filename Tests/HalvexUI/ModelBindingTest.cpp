#include <gtest/gtest.h>

#include <QThread>
#include <QWidget>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "EventLoopWait.h"
#include "HalvexUI/Binding/ModelBinding.h"

namespace halvex {
namespace {

/// A minimal observer list, as the model's published properties offer one.
class Observers {
public:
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

TEST(MenuBarPlumbingBinding, UpdatesAtOnceAndOnEveryChangeOnTheMainThread) {
    Observers level, state;
    QWidget widget;
    int updates = 0;
    ModelBinding::bind(&widget, {level.subscription(), state.subscription()}, [&] { ++updates; });
    EXPECT_EQ(updates, 1) << "the widget starts in step with the model";
    level.publish();
    state.publish();
    EXPECT_EQ(updates, 3);
}

TEST(MenuBarPlumbingBinding, ChangesFromOtherThreadsArePostedAndMerged) {
    Observers level;
    QWidget widget;
    std::atomic<int> updates = 0;
    std::atomic<bool> offMain = false;
    ModelBinding::bind(&widget, {level.subscription()}, [&] {
        if (QThread::currentThread() != widget.thread()) offMain = true;
        ++updates;
    });
    std::thread([&] {
        for (int i = 0; i < 10; ++i) level.publish();
    }).join();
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
        std::thread([&] { level.publish(); }).join();
    }
    EXPECT_EQ(level.count(), 0u);
    processPostedEvents();
    level.publish();
    EXPECT_EQ(updates, 1) << "an update posted before the owner went is dropped";
}

}  // namespace
}  // namespace halvex
