#pragma once

namespace halvex {

class EnergyMonitor;

/// What the status item and the dashboard do with the model's energy sampler:
/// start and stop its timed sampling, prime it, and hand its published rows to
/// the screens. Main thread only (`prime()` excepted).
class EnergySampling {
public:
    virtual ~EnergySampling() = default;
    /// Starts timed sampling; does nothing while running.
    virtual void start() = 0;
    /// Stops sampling; the rows on show stay.
    virtual void stop() = 0;
    /// Any thread: one read that only becomes the baseline of the next one.
    virtual void prime() = 0;
    virtual bool isRunning() const = 0;
    /// The monitor whose published values the screens show.
    virtual EnergyMonitor& monitor() = 0;
};

}  // namespace halvex
