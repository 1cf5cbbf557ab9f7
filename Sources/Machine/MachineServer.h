#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Machine/Machine.h"
#include "Platform/Socket/SocketReader.h"
#include "Platform/Socket/UnixSocket.h"
#include "Platform/UniqueFd.h"
#include "Platform/UserShares.h"

namespace halvex {

/// Serves a Machine on its Unix socket: one thread accepts, one thread per connection.
class MachineServer {
public:
    /// Connections served at once; more are closed at once. No user can fill them and
    /// lock the others (the daemon, and the console user's application) out.
    static constexpr UserShares shares{256};
    static constexpr std::size_t maxConnections = shares.capacity();
    /// Connections one user other than root may hold at once.
    static constexpr std::size_t maxPerUser = shares.perUser();
    /// Connections kept free for root whatever the other users hold.
    static constexpr std::size_t reservedForRoot = shares.reservedForRoot();
    /// Connections kept free for the user at the console.
    static constexpr std::size_t reservedForConsole = shares.reservedForConsole();
    /// The name of the server's threads, by which a process that serves the laptop
    /// beside other work tells its threads apart.
    static constexpr const char* threadName = "halvex-machine";
    /// How long connections may stay idle, in real seconds.
    struct Timeouts {
        /// For a new connection to name its service.
        double greeting = 10;
        /// For a control connection between requests, and for a reply to be taken.
        /// SMC links, event subscriptions and connections holding power assertions stay
        /// open while idle, as a driver's user client does; they count against the
        /// user's share.
        double idle = 60;
    };
    /// How often a subscriber's power source is looked at, in real milliseconds.
    static constexpr int eventPollMilliseconds = 50;

    MachineServer(Machine& machine, std::string socketPath, Timeouts timeouts);
    MachineServer(Machine& machine, std::string socketPath)
        : MachineServer(machine, std::move(socketPath), {}) {}
    ~MachineServer();
    MachineServer(const MachineServer&) = delete;
    MachineServer& operator=(const MachineServer&) = delete;

    /// Binds the socket (mode 0666, so that the refusal of a write comes from the peer
    /// check, as on the real controller) and starts serving. Throws std::system_error.
    void start();
    /// Closes every connection, stops serving and removes the socket; safe to repeat.
    void stop();

    const std::string& socketPath() const { return socketPath_; }

private:
    struct Connection {
        UnixSocket socket;
        std::uint64_t id = 0;
        ucred peer{};
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void acceptLoop();
    void serve(Connection& connection);
    void serveSMC(Connection& connection, SocketReader& reader);
    void serveControl(Connection& connection, SocketReader& reader);
    /// Sends a power-source event after each change, and each sleep and wake
    /// announcement after `sleepCursor`, until the subscriber goes.
    void serveEvents(Connection& connection, PowerSourceState last, std::uint64_t sleepCursor);
    /// Joins the threads of connections that have ended.
    void reapLocked();
    /// True when a new connection from `uid` fits in the slots, `consoleUid` being the
    /// user at the console (the lock held).
    bool hasSlotLocked(uid_t uid, uid_t consoleUid) const;

    Machine& machine_;
    std::string socketPath_;
    Timeouts timeouts_;
    UnixSocket listener_;
    dev_t socketDevice_ = 0;
    ino_t socketInode_ = 0;
    UniqueFd wakeRead_;
    UniqueFd wakeWrite_;
    std::thread acceptThread_;
    std::mutex mutex_;
    std::list<std::unique_ptr<Connection>> connections_;
    std::uint64_t nextConnection_ = 0;
};

}  // namespace halvex
