#include "HalvexHelper/HelperServer.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexCore/HelperProtocol/HelperIdentifier.h"
#include "HalvexCore/Logger/HXLog.h"
#include "HalvexHelper/HelperSocketFile.h"
#include "HalvexHelper/HelperStartupError.h"
#include "Platform/RootPrefix.h"

namespace halvex {
namespace {

/// How long accepting pauses when the process or the system is out of descriptors,
/// instead of failing in a tight loop until one frees up.
constexpr auto descriptorBackoff = std::chrono::milliseconds(500);
/// Longest wait of the event loop, in real milliseconds: how soon a time-out by a
/// manual clock is noticed.
constexpr int loopSliceMilliseconds = 100;
/// Events taken from the kernel per wait.
constexpr int eventBatch = 64;
/// Connections accepted per turn of the loop, before it looks at the others again.
constexpr int acceptBatch = 16;
/// The daemon's records of its two socket files.
constexpr char sharedSocketRecord[] = "socket";
constexpr char consoleSocketRecord[] = "console-socket";

std::string systemText(int error) {
    return std::strerror(error);
}

void watch(int epoll, int fd, std::uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.fd = fd;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
}

}  // namespace

HelperServer::HelperServer(std::shared_ptr<Clock> clock, std::shared_ptr<Sleeper> sleeper,
                           DispatchQueue& acceptQueue, DispatchQueue& ioQueue,
                           std::shared_ptr<ConsoleUserSource> consoleUser, RequestHandler onRequest)
    : clock_(std::move(clock)),
      sleeper_(std::move(sleeper)),
      acceptQueue_(acceptQueue),
      ioQueue_(ioQueue),
      onRequest_(std::move(onRequest)),
      refusals_(clock_),
      episodes_(clock_),
      shares_(ConnectionShares::make(ConnectionShares::capacityForThisProcess())),
      consoleUser_(std::move(consoleUser)) {}

HelperServer::~HelperServer() {
    stop();
}

std::string HelperServer::socketPath() {
    return RootPrefix::resolve(HelperClient::socketPath);
}

std::string HelperServer::consoleSocketPath() {
    return RootPrefix::resolve(HelperClient::consoleSocketPath);
}

namespace {

/// A listening socket at `path` whose accepts never block; throws HelperStartupError,
/// unlogged, when it cannot be made.
std::pair<UnixSocket, HelperSocketFile> listenAt(const std::string& path, mode_t mode, const char* record) {
    UnixSocket socket = UnixSocket::create();
    if (!socket.valid()) HelperStartupError::socketFailure("socket() failed: " + systemText(errno));
    HelperSocketFile file = HelperSocketFile::listen(socket, path, mode, HelperServer::backlog, record);
    // The event loop accepts until the backlog is empty, so accept must never block.
    ::fcntl(socket.fd(), F_SETFL, ::fcntl(socket.fd(), F_GETFL) | O_NONBLOCK);
    return {std::move(socket), std::move(file)};
}

}  // namespace

void HelperServer::startSocket() {
    std::pair<UnixSocket, HelperSocketFile> listening;
    try {
        listening = listenAt(socketPath(), socketMode, sharedSocketRecord);
    } catch (const HelperStartupError& error) {
        HXLog::file(error.what());
        throw;
    }
    auto& [socket, file] = listening;
    std::optional<std::pair<UnixSocket, HelperSocketFile>> console;
    try {
        console = listenAt(consoleSocketPath(), consoleSocketMode, consoleSocketRecord);
    } catch (const HelperStartupError& error) {
        // Not the daemon's end: the other socket serves everyone.
        HXLog::file("no console socket (" + std::string(error.what()) +
                    "): root and the console user connect at " + socketPath() + " too");
    }
    {
        std::lock_guard lock(listenerMutex_);
        shared_.file = file;
        if (console) console_.file = console->second;
        if (stopping_) {
            // A stop that came while the sockets were being set up (a signal at start) wins.
            shared_.file.remove();
            console_.file.remove();
            return;
        }
        shared_.socket = std::move(socket);
        if (console) console_.socket = std::move(console->first);
    }
    const UserIds user = consoleUser_.lookUp();
    openConsoleSocketTo(user.uid);
    HXLog::file("listening on " + socketPath() + ", console uid " + std::to_string(user.uid));
}

void HelperServer::openConsoleSocketTo(uid_t uid) {
    consoleUid_ = uid;
    std::lock_guard lock(ownerMutex_);
    if (!console_.file.valid() || consoleSocketUser_ == uid) return;
    // Recorded only once the file lets them in: a failure is tried again at the next look,
    // and the user connects at the other socket meanwhile.
    if (console_.file.openOnlyTo(uid)) {
        consoleSocketUser_ = uid;
        return;
    }
    consoleSocketUser_.reset();
    const std::string text = systemText(errno);
    episodes_.occurred("console socket for uid " + std::to_string(uid),
                       "the console socket could not be opened to uid " + std::to_string(uid) + ": " + text);
}

void HelperServer::lookUp(std::function<void(UserIds)> then) {
    consoleUser_.ask([this, then = std::move(then)](UserIds user) {
        lastLookupAnswer_ = clock_->uptime();
        openConsoleSocketTo(user.uid);
        then(user);
    });
}

void HelperServer::startAccepting() {
    {
        std::lock_guard lock(listenerMutex_);
        if (!shared_.socket.valid() || stopping_) return;
        wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        spare_.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (!wake_) HelperStartupError::logAndThrow("eventfd() failed: " + systemText(errno));
        accepting_ = true;
    }
    acceptQueue_.async([this] { eventLoop(); });
}

void HelperServer::stop() {
    if (stopping_.exchange(true)) return;
    {
        std::lock_guard lock(listenerMutex_);
        // The loop closes the listener itself once woken, so that it is never closed under
        // a running accept() and its number reused meanwhile.
        if (wake_) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
        }
        if (!accepting_) {
            shared_.socket.close();
            console_.socket.close();
        }
        // Another daemon started later on the same root may have put its own sockets there.
        shared_.file.remove();
        console_.file.remove();
    }
}

void HelperServer::eventLoop() {
    const UniqueFd epoll(::epoll_create1(EPOLL_CLOEXEC));
    if (epoll) {
        watch(epoll.get(), shared_.socket.fd(), EPOLLIN);
        if (console_.socket.valid()) watch(epoll.get(), console_.socket.fd(), EPOLLIN);
        watch(epoll.get(), wake_.get(), EPOLLIN);
    } else {
        HXLog::file("epoll_create1() failed: " + systemText(errno));
    }
    // The console socket was opened to the console user at the start.
    double nextOwnerCheck = clock_->uptime() + ownerCheckSeconds;
    uid_t admittedUid = consoleUid_;
    epoll_event events[eventBatch];
    while (epoll && !stopping_) {
        const int count = ::epoll_wait(epoll.get(), events, eventBatch, loopSliceMilliseconds);
        if (count < 0 && errno != EINTR) {
            HXLog::file("epoll_wait() failed: " + systemText(errno));
            break;
        }
        // The console socket and its connections first: whatever the others keep sending, a
        // turn of the loop takes root's and the console user's before it.
        std::stable_partition(events, events + std::max(count, 0), [this](const epoll_event& event) {
            return event.data.fd == console_.socket.fd() || consoleConnections_.contains(event.data.fd);
        });
        for (int index = 0; index < count && !stopping_; ++index) {
            const int fd = events[index].data.fd;
            if (fd == wake_.get()) {
                std::uint64_t wakes;
                [[maybe_unused]] const ssize_t taken = ::read(fd, &wakes, sizeof wakes);
                takeReplies(epoll.get());
                takeAnswers(epoll.get());
            } else if (Listener* listener = fd == shared_.socket.fd()    ? &shared_
                                            : fd == console_.socket.fd() ? &console_
                                                                         : nullptr) {
                if (!acceptWaiting(epoll.get(), *listener)) pause(epoll.get(), *listener);
            } else {
                serviceConnection(epoll.get(), fd);
            }
        }
        resumeIfDue(epoll.get(), shared_);
        resumeIfDue(epoll.get(), console_);
        closeExpired(epoll.get());
        if (const uid_t now = consoleUid_; now != admittedUid) {
            admittedUid = now;
            dropUnadmitted(epoll.get(), now);
        }
        // A new console user gets the console socket even before anyone connects. Every
        // answer gives it to whoever it names: while peers keep lookups busy, none is added.
        if (const double now = clock_->uptime();
            now >= nextOwnerCheck && now >= lastLookupAnswer_.load() + ownerCheckSeconds) {
            nextOwnerCheck = now + ownerCheckSeconds;
            lookUp([](UserIds) {});
        }
    }
    // Requests not yet complete are dropped, and so are replies still going out; requests
    // already handed on go on, but their replies are abandoned too.
    {
        std::lock_guard lock(handoffMutex_);
        loopEnded_ = true;
        handoff_.clear();
        answers_.clear();
    }
    reading_.clear();
    readingByAccept_.clear();
    writing_.clear();
    for (auto& [fd, entry] : lingering_) entry.first->closeWithoutReply();
    lingering_.clear();
    std::lock_guard lock(listenerMutex_);
    shared_.socket.close();
    console_.socket.close();
}

void HelperServer::pause(int epoll, Listener& listener) {
    // Out of descriptors: the listener is not watched for a while.
    epoll_event none{};
    none.data.fd = listener.socket.fd();
    ::epoll_ctl(epoll, EPOLL_CTL_MOD, listener.socket.fd(), &none);
    listener.paused = true;
    listener.resumeAt = std::chrono::steady_clock::now() + descriptorBackoff;
}

void HelperServer::resumeIfDue(int epoll, Listener& listener) {
    if (!listener.paused || std::chrono::steady_clock::now() < listener.resumeAt) return;
    epoll_event resumed{};
    resumed.events = EPOLLIN;
    resumed.data.fd = listener.socket.fd();
    ::epoll_ctl(epoll, EPOLL_CTL_MOD, listener.socket.fd(), &resumed);
    listener.paused = false;
}

bool HelperServer::acceptWaiting(int epoll, Listener& listener) {
    // A few at a time: peers that keep connecting could otherwise keep the loop here, while
    // the lines and replies of those already admitted, and the other socket, wait.
    for (int taken = 0; taken < acceptBatch; ++taken) {
        UnixSocket client = listener.socket.accept();
        if (!client.valid()) {
            const int error = errno;
            if (error == EAGAIN || error == EWOULDBLOCK) return true;
            if (error == EINTR || error == ECONNABORTED) continue;
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
                // Each turn of the loop would meet it again while it lasts. The line needs a
                // descriptor of its own for the log: the spare one is lent to it.
                spare_.reset();
                episodes_.occurred("descriptors", "accept() failed: " + systemText(error));
                spare_.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
                return false;
            }
            HXLog::file("accept() failed: " + systemText(error));
            return true;
        }
        // Credentials come from the kernel for this very connection; a peer that has
        // vanished already gets nothing.
        const auto peer = client.peerCredentials();
        if (!peer) continue;
        auto place = shares_->take(peer->uid, consoleUid_);
        if (!place) {
            // Closed at once, unread: its user holds all it may of the daemon already.
            episodes_.occurred("share of uid " + std::to_string(peer->uid),
                               "refusing connections from uid " + std::to_string(peer->uid) + ": it holds " +
                                   std::to_string(shares_->heldBy(peer->uid)) + " of the " +
                                   std::to_string(shares_->capacity()) + " connections the daemon keeps");
            continue;
        }
        auto connection = std::make_shared<HelperConnection>(std::move(client), peer->uid, clock_->uptime(),
                                                             std::move(*place));
        const std::uint64_t accepted = accepts_++;
        if (&listener == &console_) consoleConnections_.insert(connection->fd());
        reading_.emplace(connection->fd(), Reading{connection, accepted});
        readingByAccept_.emplace(accepted, connection->fd());
        watch(epoll, connection->fd(), EPOLLIN | EPOLLRDHUP);
        // The line may be there already, or the peer gone, which needs no answer.
        serviceConnection(epoll, connection->fd());
        if (const auto open = reading_.find(connection->fd());
            open != reading_.end() && open->second.accepted == accepted) {
            askFor(open->second);
        }
    }
    return true;
}

void HelperServer::linger(int epoll, const std::shared_ptr<HelperConnection>& connection) {
    ::shutdown(connection->fd(), SHUT_WR);
    if (connection->discardPending() || lingering_.size() >= maxLingering) {
        connection->closeWithoutReply();
        return;
    }
    lingering_.emplace(connection->fd(), std::make_pair(connection, clock_->uptime() + refusedLingerSeconds));
    watch(epoll, connection->fd(), EPOLLIN | EPOLLRDHUP);
}

void HelperServer::serviceConnection(int epoll, int fd) {
    if (const auto replying = writing_.find(fd); replying != writing_.end()) {
        if (replying->second->sendAvailable()) forget(epoll, fd);
        return;
    }
    if (const auto refused = lingering_.find(fd); refused != lingering_.end()) {
        if (refused->second.first->discardPending()) {
            auto connection = refused->second.first;
            forget(epoll, fd);
            connection->closeWithoutReply();
        }
        return;
    }
    if (readRequest(epoll, fd)) handOnReady(epoll);
}

bool HelperServer::readRequest(int epoll, int fd) {
    const auto found = reading_.find(fd);
    if (found == reading_.end() || found->second.complete) return false;
    Reading& reading = found->second;
    switch (reading.connection->readAvailable()) {
        case HelperConnection::Progress::incomplete:
            return false;
        case HelperConnection::Progress::complete:
            // Whatever the peer sends after its line is never read.
            ::epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
            reading.complete = true;
            // Admitted at the accept, the peer may have left the console since; still
            // waiting for that answer, it waits for nothing more.
            askFor(reading);
            return true;
        case HelperConnection::Progress::ended: {
            const auto connection = reading.connection;
            forget(epoll, fd);
            connection->closeWithoutReply();
            return false;
        }
    }
    return false;
}

void HelperServer::askFor(Reading& reading) {
    if (reading.connection->peerUid() == 0 || reading.awaitingAnswer) return;
    reading.awaitingAnswer = true;
    reading.askedAt = clock_->uptime();
    lookUp([this, accepted = reading.accepted](UserIds user) {
        std::lock_guard lock(handoffMutex_);
        if (loopEnded_ || stopping_) return;
        answers_.push_back(LookupAnswer{accepted, user});
        // One wake takes every answer handed over until the loop looks.
        if (answers_.size() > 1) return;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
    });
}

void HelperServer::takeAnswers(int epoll) {
    std::vector<LookupAnswer> taken;
    {
        std::lock_guard lock(handoffMutex_);
        taken.swap(answers_);
    }
    bool decided = false;
    for (const LookupAnswer& answer : taken) {
        // The connection may have ended or timed out meanwhile, or been refused already.
        const auto byAccept = readingByAccept_.find(answer.accepted);
        if (byAccept == readingByAccept_.end()) continue;
        decided = true;
        Reading& reading = reading_.at(byAccept->second);
        reading.awaitingAnswer = false;
        if (reading.connection->peerUid() == answer.consoleUser.uid) continue;
        refuse(epoll, reading.connection);
    }
    if (decided) handOnReady(epoll);
}

void HelperServer::refuse(int epoll, const std::shared_ptr<HelperConnection>& connection) {
    // Held here: forgetting the reading drops its own hold.
    const auto refused = connection;
    forget(epoll, refused->fd());
    refusals_.refused(refused->peerUid());
    linger(epoll, refused);
}

void HelperServer::handOnReady(int epoll) {
    // The last line that could go now; none, and there is nothing to hand on.
    std::optional<std::uint64_t> last;
    for (const auto& [accepted, fd] : readingByAccept_) {
        const Reading& reading = reading_.at(fd);
        if (reading.complete && !reading.awaitingAnswer) last = accepted;
    }
    if (!last) return;
    // What has arrived on the connections accepted before it is taken first, whichever
    // readiness the kernel reported first, so that their lines go ahead of it.
    std::vector<int> earlier;
    for (const auto& [accepted, fd] : readingByAccept_) {
        if (accepted >= *last) break;
        earlier.push_back(fd);
    }
    for (const int fd : earlier) readRequest(epoll, fd);
    std::vector<std::shared_ptr<HelperConnection>> ready;
    for (const auto& [accepted, fd] : readingByAccept_) {
        const Reading& reading = reading_.at(fd);
        if (!reading.complete) continue;
        if (reading.awaitingAnswer) break;
        ready.push_back(reading.connection);
    }
    for (const auto& connection : ready) {
        forget(-1, connection->fd());
        const std::uint64_t ticket = order_.take();
        ioQueue_.async([this, connection, ticket] { handleClient(connection, ticket); });
    }
}

void HelperServer::closeExpired(int epoll) {
    const double now = clock_->uptime();
    std::vector<std::shared_ptr<HelperConnection>> expired;
    std::vector<std::shared_ptr<HelperConnection>> unanswered;
    for (const auto& [fd, entry] : reading_) {
        // Lookups that stopped answering count as failed: without an answer only root is
        // served, and nobody waits longer for another peer's lookup.
        if (lookupOverdue(entry, now)) {
            unanswered.push_back(entry.connection);
        } else if (!entry.complete && now >= entry.connection->readDeadline()) {
            expired.push_back(entry.connection);
        }
    }
    for (const auto& [fd, entry] : lingering_) {
        if (now >= entry.second) expired.push_back(entry.first);
    }
    for (const auto& [fd, connection] : writing_) {
        if (now >= connection->writeDeadline()) expired.push_back(connection);
    }
    for (const auto& connection : expired) {
        forget(epoll, connection->fd());
        connection->closeWithoutReply();
    }
    for (const auto& connection : unanswered) refuse(epoll, connection);
    if (!unanswered.empty()) handOnReady(epoll);
}

void HelperServer::dropUnadmitted(int epoll, uid_t consoleUid) {
    const auto unadmitted = [consoleUid](const HelperConnection& connection) {
        return connection.peerUid() != 0 && connection.peerUid() != consoleUid;
    };
    std::vector<std::shared_ptr<HelperConnection>> dropped;
    for (const auto& [fd, entry] : reading_) {
        if (unadmitted(*entry.connection)) dropped.push_back(entry.connection);
    }
    for (const auto& [fd, connection] : writing_) {
        if (unadmitted(*connection)) dropped.push_back(connection);
    }
    for (const auto& connection : dropped) {
        forget(epoll, connection->fd());
        connection->closeWithoutReply();
    }
    // The lines that waited behind theirs may go now.
    if (!dropped.empty()) handOnReady(epoll);
}

bool HelperServer::lookupOverdue(const Reading& reading, double now) const {
    if (!reading.awaitingAnswer) return false;
    // Lookups run one at a time, each answering the questions asked before it started: a
    // peer's answer may come two lookups after its question (the one out when it asked, then
    // its own), and while answers keep coming, however slowly, the console user can be told.
    return now >= std::max(reading.askedAt, lastLookupAnswer_.load()) + lookupDeadlineSeconds;
}

void HelperServer::forget(int epoll, int fd) {
    if (epoll >= 0) ::epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
    if (const auto found = reading_.find(fd); found != reading_.end()) {
        readingByAccept_.erase(found->second.accepted);
        reading_.erase(found);
    }
    lingering_.erase(fd);
    writing_.erase(fd);
    consoleConnections_.erase(fd);
}

void HelperServer::takeReplies(int epoll) {
    std::vector<std::shared_ptr<HelperConnection>> taken;
    {
        std::lock_guard lock(handoffMutex_);
        taken.swap(handoff_);
    }
    for (auto& connection : taken) {
        writing_.emplace(connection->fd(), connection);
        watch(epoll, connection->fd(), EPOLLOUT);
    }
}

void HelperServer::reply(const std::shared_ptr<HelperConnection>& connection, const HelperReply& reply) {
    if (!connection->setReply(reply, clock_->uptime() + HelperConnection::timeoutSeconds)) return;
    if (connection->sendAvailable()) return;
    // The peer has not taken it all: the event loop goes on sending, so that no queue
    // waits for a peer that does not read.
    std::lock_guard lock(handoffMutex_);
    if (loopEnded_ || stopping_) return;
    handoff_.push_back(connection);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
}

void HelperServer::handleClient(const std::shared_ptr<HelperConnection>& connection, std::uint64_t ticket) {
    std::optional<HelperRequest> request;
    try {
        request = HelperRequest::decode(connection->line());
    } catch (const std::exception&) {
        // Unreadable input of any kind gets the same answer and no heartbeat.
        reply(connection, HelperReply{HelperIdentifier::fresh(), false, "invalid request"});
        order_.finish(ticket, {});
        return;
    }
    order_.finish(ticket, [this, request = std::move(*request), connection]() mutable {
        try {
            onRequest_(std::move(request), connection);
        } catch (const std::exception&) {
            // The queues have stopped: the daemon is on its way out.
            connection->closeWithoutReply();
        }
    });
}

}  // namespace halvex
