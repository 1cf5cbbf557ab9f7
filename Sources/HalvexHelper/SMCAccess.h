#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "HalvexCore/SMC/SMCConnection.h"

namespace halvex {

/// The daemon's one SMC connection. When the SMC could not be opened (the controller busy
/// or restarting), each later use tries again, so that one bad moment at start does not
/// leave the daemon without the SMC until it is restarted. Likewise a link that breaks (the
/// controller stalled while a call waited on it) is opened again by the next call, which
/// logs it: a stall costs only the requests made during it.
class SMCAccess {
public:
    using Opener = std::function<std::shared_ptr<SMCConnection>()>;

    /// `connection` may be null; without `open` no later attempt is made.
    explicit SMCAccess(std::shared_ptr<SMCConnection> connection, Opener open = {});

    /// The connection, opened now if it was missing; null when the SMC cannot be reached.
    /// A connection opened late first runs the handler given to `onLateOpen`.
    std::shared_ptr<SMCConnection> get();

    /// Work to run once, with the connection in place, when it could be opened only after
    /// the start (the start's own clean-up, which found no SMC then).
    void onLateOpen(std::function<void()> handler);

private:
    std::mutex mutex_;
    std::shared_ptr<SMCConnection> connection_;
    Opener open_;
    std::function<void()> onLateOpen_;
};

}  // namespace halvex
