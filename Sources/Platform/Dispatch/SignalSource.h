#pragma once

#include <functional>
#include <memory>

#include "Platform/Dispatch/DispatchQueue.h"

namespace halvex {

/// Turns a signal into work on a queue: each time the signal arrives (several
/// arrivals before the handler runs count once) the handler runs on `queue`.
///
/// The signal must already be blocked (SignalMask::block in main() before any
/// thread starts); it is read through a signalfd by a thread of the source's
/// own. Ignoring a signal instead would make Linux discard it. One source per
/// signal: two sources for one signal would share its arrivals.
class SignalSource {
public:
    /// Throws DispatchError when the signal is not blocked in the calling thread
    /// or the signalfd cannot be made.
    SignalSource(int signal, std::shared_ptr<DispatchQueue> queue, std::function<void()> handler);
    ~SignalSource();
    SignalSource(const SignalSource&) = delete;
    SignalSource& operator=(const SignalSource&) = delete;

    /// Stops watching and joins the reading thread; an arrival after this stays
    /// pending, and a handler run not yet started is skipped. Idempotent.
    void cancel();
    bool isCancelled() const;
    int signal() const { return signal_; }

private:
    struct State;
    struct Watcher;
    int signal_;
    std::shared_ptr<State> state_;
    std::unique_ptr<Watcher> watcher_;
};

}  // namespace halvex
