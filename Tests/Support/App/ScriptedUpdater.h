#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "Halvex/Model/AutomaticUpdates.h"

namespace halvex::test {

/// An updater whose state a test sets through the published values. A check
/// waits until the test ends it with `finishCheck`; installs are counted.
class ScriptedUpdater final : public AutomaticUpdates {
public:
    bool automatic() const override { return automatic_; }
    void setAutomatic(bool on) override { automatic_ = on; }
    void start() override { started = true; }
    void check(bool userInitiated, std::function<void(const UpdateCheckResult&)> completion) override {
        checks.push_back(userInitiated);
        waiting_.push_back(std::move(completion));
        isChecking.set(true);
    }
    void install() override { ++installs; }

    /// Ends the running check (every joined caller) with `result`.
    void finishCheck(const UpdateCheckResult& result) {
        auto waiting = std::move(waiting_);
        waiting_.clear();
        isChecking.set(false);
        for (auto& completion : waiting) {
            if (completion) completion(result);
        }
    }
    bool checkRunning() const { return !waiting_.empty(); }

    bool started = false;
    std::vector<bool> checks;
    int installs = 0;

private:
    bool automatic_ = true;
    std::vector<std::function<void(const UpdateCheckResult&)>> waiting_;
};

}  // namespace halvex::test
