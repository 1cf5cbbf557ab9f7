#include "HalvexHelper/HelperServer.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexCore/HelperProtocol/HelperIdentifier.h"
#include "HalvexCore/Logger/HXLog.h"
#include "HalvexHelper/HelperSocketFile.h"
#include "HalvexHelper/HelperStartupError.h"
#include "Platform/Dispatch/ThreadQuality.h"
#include "Platform/RootPrefix.h"

namespace halvex {
namespace {

[[noreturn]] void failStartup(const std::string& line) {
    HelperStartupError::logAndThrow(line);
}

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
/// The loop thread's nice value.
constexpr int acceptLoopNice = -10;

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
      consoleUser_(std::move(consoleUser)) {}

HelperServer::~HelperServer() {
    stop();
}

std::string HelperServer::socketPath() {
    return RootPrefix::resolve(HelperClient::socketPath);
}

void HelperServer::startSocket() {
    const std::string path = socketPath();
    UnixSocket socket = UnixSocket::create();
    if (!socket.valid()) failStartup("socket() failed: " + systemText(errno));
    HelperSocketFile file = HelperSocketFile::listen(socket, path, socketMode, backlog);
    // The event loop accepts until the backlog is empty, so accept must never block.
    ::fcntl(socket.fd(), F_SETFL, ::fcntl(socket.fd(), F_GETFL) | O_NONBLOCK);
    {
        std::lock_guard lock(listenerMutex_);
        socketFile_ = file;
        if (stopping_) {
            // A stop that came while the socket was being set up (a signal at start) wins.
            socketFile_.remove();
            return;
        }
        listener_ = std::move(socket);
    }
    HXLog::file("listening on " + path + ", console uid " + std::to_string(consoleUser_.lookUp().uid));
}

void HelperServer::startAccepting() {
    {
        std::lock_guard lock(listenerMutex_);
        if (!listener_.valid() || stopping_) return;
        wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!wake_) failStartup("eventfd() failed: " + systemText(errno));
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
        if (!accepting_) listener_.close();
        // Another daemon started later on the same root may have put its own socket there.
        socketFile_.remove();
    }
}

void HelperServer::eventLoop() {
    // Ahead of ordinary processes: the socket is open to every user, and peers of one that
    // keep connecting must not take the loop's turns on the processor, and with them the
    // backlog, from those it serves. Without the right (not root), it runs as it is.
    ThreadQuality::setCurrentPriority(acceptLoopNice);
    const UniqueFd epoll(::epoll_create1(EPOLL_CLOEXEC));
    if (epoll) {
        watch(epoll.get(), listener_.fd(), EPOLLIN);
        watch(epoll.get(), wake_.get(), EPOLLIN);
    } else {
        HXLog::file("epoll_create1() failed: " + systemText(errno));
    }
    bool paused = false;
    auto pausedUntil = std::chrono::steady_clock::now();
    epoll_event events[eventBatch];
    while (epoll && !stopping_) {
        const int count = ::epoll_wait(epoll.get(), events, eventBatch, loopSliceMilliseconds);
        if (count < 0 && errno != EINTR) {
            HXLog::file("epoll_wait() failed: " + systemText(errno));
            break;
        }
        for (int index = 0; index < count && !stopping_; ++index) {
            const int fd = events[index].data.fd;
            if (fd == wake_.get()) {
                std::uint64_t wakes;
                [[maybe_unused]] const ssize_t taken = ::read(fd, &wakes, sizeof wakes);
                takeReplies(epoll.get());
                takeAnswers(epoll.get());
            } else if (fd != listener_.fd()) {
                serviceConnection(epoll.get(), fd);
            } else if (!acceptWaiting(epoll.get())) {
                // Out of descriptors: stop watching the listener for a while.
                epoll_event none{};
                none.data.fd = fd;
                ::epoll_ctl(epoll.get(), EPOLL_CTL_MOD, fd, &none);
                paused = true;
                pausedUntil = std::chrono::steady_clock::now() + descriptorBackoff;
            }
        }
        if (paused && std::chrono::steady_clock::now() >= pausedUntil) {
            epoll_event resumed{};
            resumed.events = EPOLLIN;
            resumed.data.fd = listener_.fd();
            ::epoll_ctl(epoll.get(), EPOLL_CTL_MOD, listener_.fd(), &resumed);
            paused = false;
        }
        closeExpired(epoll.get());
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
    listener_.close();
}

bool HelperServer::acceptWaiting(int epoll) {
    // A few at a time: peers that keep connecting could otherwise keep the loop here, while
    // the lines and replies of those already admitted wait.
    for (int taken = 0; taken < acceptBatch; ++taken) {
        UnixSocket client = listener_.accept();
        if (!client.valid()) {
            const int error = errno;
            if (error == EAGAIN || error == EWOULDBLOCK) return true;
            if (error == EINTR || error == ECONNABORTED) continue;
            HXLog::file("accept() failed: " + systemText(error));
            return !(error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM);
        }
        // Credentials come from the kernel for this very connection; a peer that has
        // vanished already gets nothing.
        const auto peer = client.peerCredentials();
        if (!peer) continue;
        auto connection = std::make_shared<HelperConnection>(std::move(client), peer->uid, clock_->uptime());
        const std::uint64_t accepted = accepts_++;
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
            // Admitted at the accept, the peer may have left the console since.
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
    if (reading.connection->peerUid() == 0) return;
    ++reading.awaitedAnswers;
    consoleUser_.ask([this, accepted = reading.accepted](UserIds user) {
        std::lock_guard lock(handoffMutex_);
        if (loopEnded_ || stopping_) return;
        answers_.push_back(Answer{accepted, user});
        // One wake takes every answer handed over until the loop looks.
        if (answers_.size() > 1) return;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
    });
}

void HelperServer::takeAnswers(int epoll) {
    std::vector<Answer> taken;
    {
        std::lock_guard lock(handoffMutex_);
        taken.swap(answers_);
    }
    bool decided = false;
    for (const Answer& answer : taken) {
        // The connection may have ended or timed out meanwhile, or been refused already.
        const auto byAccept = readingByAccept_.find(answer.accepted);
        if (byAccept == readingByAccept_.end()) continue;
        decided = true;
        Reading& reading = reading_.at(byAccept->second);
        if (reading.connection->peerUid() == answer.consoleUser.uid) {
            --reading.awaitedAnswers;
            continue;
        }
        const auto connection = reading.connection;
        forget(epoll, connection->fd());
        refusals_.refused(connection->peerUid());
        linger(epoll, connection);
    }
    if (decided) handOnReady(epoll);
}

void HelperServer::handOnReady(int epoll) {
    // The last line that could go now; none, and there is nothing to hand on.
    std::optional<std::uint64_t> last;
    for (const auto& [accepted, fd] : readingByAccept_) {
        const Reading& reading = reading_.at(fd);
        if (reading.complete && reading.awaitedAnswers == 0) last = accepted;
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
        if (reading.awaitedAnswers > 0) break;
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
    for (const auto& [fd, entry] : reading_) {
        // A complete line waits only for its answers, which come in a lookup's time.
        if (!entry.complete && now >= entry.connection->readDeadline()) expired.push_back(entry.connection);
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
}

void HelperServer::forget(int epoll, int fd) {
    if (epoll >= 0) ::epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
    if (const auto found = reading_.find(fd); found != reading_.end()) {
        readingByAccept_.erase(found->second.accepted);
        reading_.erase(found);
    }
    lingering_.erase(fd);
    writing_.erase(fd);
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
