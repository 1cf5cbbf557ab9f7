#pragma once

#include <memory>
#include <mutex>

#include "Platform/Date.h"

namespace halvex {

/// Where every "now" comes from; injected so that tests run hours in milliseconds.
class Clock {
public:
    virtual ~Clock() = default;
    /// Wall-clock time.
    virtual Date now() const = 0;
    /// Monotonic seconds since an arbitrary origin; never goes back.
    virtual double uptime() const = 0;
};

/// Where every wait goes through; a manual sleeper advances a manual clock instead.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleep(double seconds) = 0;
};

/// The real clock of the machine.
class SystemClock final : public Clock {
public:
    Date now() const override;
    double uptime() const override;
    /// A shared instance for code that is given no clock.
    static std::shared_ptr<SystemClock> shared();
};

/// Really sleeps the calling thread.
class SystemSleeper final : public Sleeper {
public:
    void sleep(double seconds) override;
    static std::shared_ptr<SystemSleeper> shared();
};

/// A clock that only moves when told to. Thread-safe.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Date start = Date{800000000.0});
    Date now() const override;
    double uptime() const override;
    void advance(double seconds);
    void set(Date date);

private:
    mutable std::mutex mutex_;
    Date now_;
    double uptime_ = 1000.0;
};

/// A sleeper that advances a manual clock by the requested time and returns at once.
class ManualSleeper final : public Sleeper {
public:
    explicit ManualSleeper(std::shared_ptr<ManualClock> clock);
    void sleep(double seconds) override;
    /// Total seconds slept so far.
    double slept() const;

private:
    std::shared_ptr<ManualClock> clock_;
    mutable std::mutex mutex_;
    double slept_ = 0;
};

}  // namespace halvex
