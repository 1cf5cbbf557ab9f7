#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "HalvexCore/HelperProtocol/HelperRequest.h"
#include "HalvexHelper/ConnectionShares.h"
#include "HalvexHelper/ConsoleUserLookup.h"
#include "HalvexHelper/ConsoleUserSource.h"
#include "HalvexHelper/EpisodeLog.h"
#include "HalvexHelper/HelperConnection.h"
#include "HalvexHelper/HelperSocketFile.h"
#include "HalvexHelper/RefusalLog.h"
#include "HalvexHelper/RequestOrder.h"
#include "Platform/Clock.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Socket/UnixSocket.h"
#include "Platform/UniqueFd.h"

namespace halvex {

/// The daemon's sockets: sets them up; one event loop on the accept queue accepts
/// connections, admits only root and the console user, and gathers every request line
/// without a thread per connection, then decodes each on the I/O queue and hands it on.
/// Requests are handed on in the order their connections were accepted, across both sockets
/// (two peers racing to connect are ordered by the kernel); a connection whose line is still
/// incomplete holds no one back.
///
/// Beside the socket anyone may open there is the console socket, whose file stays root's
/// with no rights for the group and others and an access list that names the console user
/// of the moment alone, so that only they and root can connect there: a user who is refused
/// anyway cannot fill its backlog, and as nobody but root can change the file, no user can
/// open it to another. The list is written afresh for whoever each lookup names. It is only
/// a first gate: who is served is decided as for the other socket.
///
/// What one user can hold of the daemon is bounded (`ConnectionShares`): a connection past
/// its user's share is closed at its accept, and when the console user changes, the
/// connections of a user no longer admitted are closed, so that neither a crowd of other
/// users nor a console user of a moment ago keeps root or the console user out.
///
/// A peer other than root is admitted when it is the console user by a lookup that started
/// after its connection was accepted, and, when that answered before its line was complete,
/// again by one that started after that: a peer waits for one lookup at a time, and for one
/// at most once its line is complete. Until its answer has come, its line may gather but is
/// not handed on, nor are the complete lines of connections accepted after it. A waiting
/// peer is refused only when the console user cannot be told at all: no lookup has answered
/// for `lookupDeadlineSeconds` since it asked. Slow answers refuse nobody.
class HelperServer {
public:
    /// Connections that may wait to be accepted. While the daemon is held up, the
    /// application's probes and heartbeats wait here, and at its end so does what it hands
    /// back (a limit, the cut's release, sleep), to be carried out in order once the daemon
    /// goes on: room for a few minutes of that, so the hand-back is not refused.
    static constexpr int backlog = 64;
    /// Anyone may connect; the peer check decides who is served.
    static constexpr mode_t socketMode = 0666;
    /// The console socket: root only, and the console user by its access list.
    static constexpr mode_t consoleSocketMode = 0600;
    /// How long lookups may go without any answer while a peer waits for one, counted from
    /// its question at the earliest, before the peer is refused as for a lookup that failed;
    /// the lines of the connections accepted after it wait no longer.
    static constexpr double lookupDeadlineSeconds = 1.5;
    /// How long, by the daemon's clock, the console user may go without a lookup before one
    /// is made for the console socket alone, so that a new one is let in before they connect;
    /// the lookups for peers count, so a busy daemon adds none.
    static constexpr double ownerCheckSeconds = 1;
    /// How long a refused peer's connection is kept, half closed, so that what it sends
    /// meanwhile can be read and dropped before the close.
    static constexpr double refusedLingerSeconds = 1;
    /// Refused connections kept lingering at once; more are closed at once.
    static constexpr std::size_t maxLingering = 64;

    /// Receives each decoded request with its connection, on the I/O queue, one at a time
    /// and in the order of the accepts; it must only post the request's work.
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
    /// The console socket's path under the root prefix.
    static std::string consoleSocketPath();

    /// Replaces whatever is at the socket path with a new listening socket owned by root
    /// with mode 0666 and no access list, made so before it is moved there (no change by
    /// the public path, which a planted link could redirect). Logs and throws
    /// HelperStartupError (status 2) when it cannot. Does the same for the console socket,
    /// with mode 0600, and lets the console user in by its access list; without it (one line
    /// that says why) clients use the other socket.
    void startSocket();
    /// Starts the accept loop on the accept queue.
    void startAccepting();
    /// Stops accepting, wakes the event loop (which drops the connections still sending
    /// their request) and removes the socket file if it is still the one this server
    /// bound; requests already read go on. Safe to repeat.
    void stop();
    bool isStopping() const { return stopping_.load(); }

    /// Sends `reply` on `connection` and closes it, from any thread and without waiting
    /// for the peer: what it does not take at once the event loop sends, for at most
    /// the connection's time-out; a stop abandons it.
    void reply(const std::shared_ptr<HelperConnection>& connection, const HelperReply& reply);

private:
    /// A connection whose request line has not been handed on yet.
    struct Reading {
        std::shared_ptr<HelperConnection> connection;
        std::uint64_t accepted;
        /// Its line has arrived whole.
        bool complete = false;
        /// A console-user answer is still to come before it may be handed on.
        bool awaitingAnswer = false;
        /// The clock's uptime when that answer was asked for.
        double askedAt = 0;
    };
    /// A console-user lookup's answer to the question asked for connection `accepted`.
    struct LookupAnswer {
        std::uint64_t accepted;
        UserIds consoleUser;
    };
    /// A listening socket and its file.
    struct Listener {
        UnixSocket socket;
        HelperSocketFile file;
        /// Not watched until `resumeAt`, after the process ran out of descriptors.
        bool paused = false;
        std::chrono::steady_clock::time_point resumeAt;
    };

    void eventLoop();
    /// Accepts a batch of the connections waiting on `listener`; false when the loop must
    /// pause accepting.
    bool acceptWaiting(int epoll, Listener& listener);
    /// Stops watching `listener` for a while, or watches it again once that while is over.
    void pause(int epoll, Listener& listener);
    void resumeIfDue(int epoll, Listener& listener);
    /// Asks who is at the console; `then` gets the answer on the lookup's thread, after the
    /// console socket was opened to that user.
    void lookUp(std::function<void(UserIds)> then);
    /// Lets `uid` alone connect at the console socket besides root, unless they already can.
    void openConsoleSocketTo(uid_t uid);
    /// Closes the connections of users who are neither root nor `consoleUid`, now at the
    /// console: they were admitted for a console user of a moment ago.
    void dropUnadmitted(int epoll, uid_t consoleUid);
    /// Reads what a connection sent and hands on what is ready; or sends more of its reply.
    void serviceConnection(int epoll, int fd);
    /// Reads what a connection still gathering its line sent; true when the line is complete.
    bool readRequest(int epoll, int fd);
    /// Asks who is at the console for a connection not of root's, now, unless an answer
    /// for it is still to come.
    void askFor(Reading& reading);
    /// Whether a peer that waits for an answer has waited too long for any lookup to answer.
    bool lookupOverdue(const Reading& reading, double now) const;
    /// Admits or refuses the connections whose answers have come.
    void takeAnswers(int epoll);
    /// Turns a peer away: its connection lingers, half closed, and the refusal is logged.
    void refuse(int epoll, const std::shared_ptr<HelperConnection>& connection);
    /// Hands on, in the order of their accepts, the complete lines of admitted connections
    /// up to the first complete line that still awaits an answer, once what has arrived on
    /// the connections accepted before them has been read.
    void handOnReady(int epoll);
    /// Watches the replies handed over since the last look.
    void takeReplies(int epoll);
    /// Closes the connections whose time is up, and refuses those whose lookup did not
    /// answer in time.
    void closeExpired(int epoll);
    void forget(int epoll, int fd);
    /// Half closes a refused connection and keeps it briefly to drop what it sends.
    void linger(int epoll, const std::shared_ptr<HelperConnection>& connection);
    void handleClient(const std::shared_ptr<HelperConnection>& connection, std::uint64_t ticket);

    std::shared_ptr<Clock> clock_;
    std::shared_ptr<Sleeper> sleeper_;
    DispatchQueue& acceptQueue_;
    DispatchQueue& ioQueue_;
    RequestHandler onRequest_;
    RefusalLog refusals_;
    EpisodeLog episodes_;
    std::shared_ptr<ConnectionShares> shares_;
    RequestOrder order_;
    /// Guards closing the listeners against shutting them down from another thread.
    std::mutex listenerMutex_;
    /// The socket anyone may open, and the console user's.
    Listener shared_;
    Listener console_;
    /// Wakes the event loop when the server stops, a reply is handed over or an answer comes.
    UniqueFd wake_;
    /// Kept open to be given up when the process runs out of descriptors, so that the line
    /// that says so can still be written.
    UniqueFd spare_;
    /// Who the console socket lets in besides root; none until that is known.
    std::mutex ownerMutex_;
    std::optional<uid_t> consoleSocketUser_;
    /// The console user by the latest lookup.
    std::atomic<uid_t> consoleUid_{0};
    /// The clock's uptime when a lookup last answered.
    std::atomic<double> lastLookupAnswer_{0};
    /// Connections whose request line has not been handed on, and refused ones lingering;
    /// only the event loop touches them.
    std::map<int, Reading> reading_;
    /// The descriptors of `reading_` by the order of their accepts.
    std::map<std::uint64_t, int> readingByAccept_;
    std::uint64_t accepts_ = 0;
    /// With the clock's uptime at which each is closed.
    std::map<int, std::pair<std::shared_ptr<HelperConnection>, double>> lingering_;
    /// Connections with a reply still going out.
    std::map<int, std::shared_ptr<HelperConnection>> writing_;
    /// The descriptors of the connections accepted at the console socket whose lines have not
    /// been handed on.
    std::set<int> consoleConnections_;
    /// Replies and answers handed to the event loop and not yet taken by it.
    std::mutex handoffMutex_;
    std::vector<std::shared_ptr<HelperConnection>> handoff_;
    std::vector<LookupAnswer> answers_;
    bool loopEnded_ = false;
    bool accepting_ = false;
    std::atomic<bool> stopping_{false};
    /// Last: destroyed first, it waits for its lookup, whose answers reach the members above.
    ConsoleUserLookup consoleUser_;
};

}  // namespace halvex
