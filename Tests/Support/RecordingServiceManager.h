/*
 * Stands in for the service manager in tests: a start request is stored under a lock and answered
 * with a preset code, and scopes() hands back a copy of what was stored.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "Platform/Process/ServiceManager.h"

namespace halvex::test {

/// A service manager that records each request and answers with `result`.
class RecordingServiceManager final : public ServiceManager {
public:
    struct Scope {
        std::string unit;
        Pid pid = 0;
        std::string description;
        bool operator==(const Scope&) const = default;
    };

    int startTransientScope(const std::string& unit, Pid pid, const std::string& description) override {
        std::lock_guard lock(mutex_);
        scopes_.push_back({unit, pid, description});
        return result;
    }

    std::vector<Scope> scopes() const {
        std::lock_guard lock(mutex_);
        return scopes_;
    }

    // Read under the mutex but public, so set it before another thread can make requests.
    int result = 0;

private:
    mutable std::mutex mutex_;
    std::vector<Scope> scopes_;
};

}  // namespace halvex::test
