#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Halvex/HelperSetup/HelperInstaller.h"

namespace halvex::test {

/// Records, while it lives, the thread of every folder check of the bundle's scripts. While
/// it holds them, checks wait as one waits for a slow account service: for `longestHold` at
/// most, so that a check made where nothing will release it fails the test instead of
/// hanging it.
class FolderCheckRecorder {
public:
    static constexpr std::chrono::seconds longestHold{30};

    FolderCheckRecorder() {
        // Shared with the checks: one still running when this goes finds it alive.
        HelperInstaller::setFolderCheckObserver([state = state_] {
            std::unique_lock lock(state->mutex);
            state->threads.push_back(std::this_thread::get_id());
            ++state->waiting;
            if (!state->changed.wait_for(lock, longestHold, [&] { return !state->holding; }))
                state->heldTooLong = true;
            --state->waiting;
        });
    }
    ~FolderCheckRecorder() {
        HelperInstaller::setFolderCheckObserver({});
        release();
    }
    FolderCheckRecorder(const FolderCheckRecorder&) = delete;
    FolderCheckRecorder& operator=(const FolderCheckRecorder&) = delete;

    /// Checks wait from now on, until `release`.
    void hold() {
        std::lock_guard lock(state_->mutex);
        state_->holding = true;
    }
    void release() {
        {
            std::lock_guard lock(state_->mutex);
            state_->holding = false;
        }
        state_->changed.notify_all();
    }
    /// The checks waiting now.
    int waiting() const {
        std::lock_guard lock(state_->mutex);
        return state_->waiting;
    }
    /// A check waited `longestHold` and went on unreleased.
    bool heldTooLong() const {
        std::lock_guard lock(state_->mutex);
        return state_->heldTooLong;
    }
    /// The checks so far.
    int count() const {
        std::lock_guard lock(state_->mutex);
        return static_cast<int>(state_->threads.size());
    }
    /// The checks so far that ran on `thread`.
    int on(std::thread::id thread) const {
        std::lock_guard lock(state_->mutex);
        int found = 0;
        for (const auto id : state_->threads) found += id == thread ? 1 : 0;
        return found;
    }

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::thread::id> threads;
        bool holding = false;
        int waiting = 0;
        bool heldTooLong = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace halvex::test
