#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "HalvexCore/HelperProtocol/HelperRequest.h"
#include "HalvexHelper/ConsoleUserSource.h"
#include "HalvexHelper/HelperConnection.h"
#include "HalvexHelper/RefusalLog.h"
#include "Platform/Clock.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Socket/UnixSocket.h"

namespace halvex {

/// The daemon's socket: sets it up, accepts connections on the accept queue, admits
/// only root and the console user, and reads and decodes each request on the I/O queue
/// before handing it on.
class HelperServer {
public:
    /// Connections that may wait to be accepted.
    static constexpr int backlog = 8;
    /// Anyone may connect; the peer check decides who is served.
    static constexpr mode_t socketMode = 0666;

    /// Receives each decoded request with its connection, on the I/O queue.
    using RequestHandler = std::function<void(HelperRequest, std::shared_ptr<HelperConnection>)>;

    /// The queues belong to the caller, who must call `stop()` and then let the queues
    /// finish their work before the server goes.
    HelperServer(std::shared_ptr<Clock> clock, std::shared_ptr<Sleeper> sleeper, DispatchQueue& acceptQueue,
                 DispatchQueue& ioQueue, std::shared_ptr<ConsoleUserSource> consoleUser,
                 RequestHandler onRequest);
    ~HelperServer();
    HelperServer(const HelperServer&) = delete;
    HelperServer& operator=(const HelperServer&) = delete;

    /// The socket's path under the root prefix.
    static std::string socketPath();

    /// Replaces whatever is at the socket path with a new listening socket owned by root
    /// with mode 0666. Logs and throws HelperStartupError (status 2) when it cannot.
    void startSocket();
    /// Starts the accept loop on the accept queue.
    void startAccepting();
    /// Stops accepting, wakes the accept loop and removes the socket file; connections
    /// in flight go on. Safe to repeat.
    void stop();
    /// Makes every connection still waiting for its peer give up at once.
    void abandonConnections() { abandoning_ = true; }
    bool isStopping() const { return stopping_.load(); }

    /// The console user's ids; when the system names none, or names root, the owner of
    /// /dev/console; when that cannot be read either, root.
    UserIds consoleUser() const;

private:
    void acceptLoop();
    /// True when `uid` may be served.
    bool admits(uid_t uid) const;
    void handleClient(const std::shared_ptr<HelperConnection>& connection);

    std::shared_ptr<Clock> clock_;
    std::shared_ptr<Sleeper> sleeper_;
    DispatchQueue& acceptQueue_;
    DispatchQueue& ioQueue_;
    std::shared_ptr<ConsoleUserSource> consoleUser_;
    RequestHandler onRequest_;
    RefusalLog refusals_;
    /// Guards closing the listener against shutting it down from another thread.
    std::mutex listenerMutex_;
    UnixSocket listener_;
    bool accepting_ = false;
    bool opened_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> abandoning_{false};
};

}  // namespace halvex
