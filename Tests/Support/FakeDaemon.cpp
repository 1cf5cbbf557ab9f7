/*
 * Runs a scripted server on a Unix socket, handling one connection at a time. The serving
 * constructor binds and listens before it starts the thread, so a client can connect as soon as
 * the object exists. The thread polls the listener together with a stop pipe, wraps each accepted
 * socket in a connection and hands that to the script, while request lines are stored under the
 * mutex. The destructor writes one byte to the pipe; nobody reads it, so it stays visible to the
 * accept loop and to a connection's own polls alike, and then the thread is joined.
 */
#include "Support/FakeDaemon.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "Platform/Clock.h"

namespace halvex::test {
namespace {

/// Bound on every wait of the fake, so that a client that misbehaves fails its test
/// instead of hanging it; a working client ends each wait long before, however loaded
/// the machine.
constexpr double waitLimit = 20.0;
constexpr std::size_t requestCap = 256 * 1024;

[[noreturn]] void fail(const std::string& what, int error) {
    // The error comes in as a value because bind and listen return theirs, while the other callers
    // pass errno.
    throw std::system_error(error, std::system_category(), "fake daemon: " + what);
}

bool stopRequested(int stopFd) {
    pollfd stop{stopFd, POLLIN, 0};
    return ::poll(&stop, 1, 0) > 0;
}

}  // namespace

FakeConnection::FakeConnection(UnixSocket socket, int stopFd, std::function<void(std::string)> record)
    : socket_(std::move(socket)), stopFd_(stopFd), record_(std::move(record)) {
    // Blocking reads and sends do not watch the stop pipe, so these timeouts are what bounds them.
    const timeval bound{static_cast<time_t>(waitLimit), 0};
    socket_.setReceiveTimeout(bound);
    socket_.setSendTimeout(bound);
}

std::optional<std::string> FakeConnection::readRequest() {
    const ReceivedLine received = socket_.receiveLine(requestCap);
    const auto line = received.line();
    if (!line) return std::nullopt;
    record_(std::string(*line));
    return std::string(*line);
}

bool FakeConnection::send(std::string_view bytes) {
    return socket_.sendAll(bytes);
}

bool FakeConnection::sendInPieces(const std::vector<std::string>& pieces) {
    for (const std::string& piece : pieces) {
        // The first piece finds an empty queue and goes out at once; the last one is sent without
        // waiting for it to be read.
        if (!waitUntilPeerHasRead() || !send(piece)) return false;
    }
    return true;
}

bool FakeConnection::waitReadable() {
    pollfd fds[2] = {{socket_.fd(), POLLIN, 0}, {stopFd_, POLLIN, 0}};
    const int rc = ::poll(fds, 2, static_cast<int>(waitLimit * 1000));
    // A stop wins over waiting data, and a timeout (0) or a poll error (-1) counts as not
    // readable. A hang-up also sets revents, which is how waitForHangUp gets to see the end of the
    // stream.
    return rc > 0 && fds[1].revents == 0 && fds[0].revents != 0;
}

bool FakeConnection::waitForData() {
    return waitReadable();
}

void FakeConnection::waitForHangUp() {
    char discard[4096];
    while (waitReadable()) {
        // Zero is the end of the stream and a negative result an error; both end the wait. The
        // time limit starts anew with each chunk received.
        if (::recv(socket_.fd(), discard, sizeof discard, MSG_DONTWAIT) <= 0) return;
    }
}

bool FakeConnection::waitUntilPeerHasRead() {
    // On a Unix stream socket the sender's output queue holds what the peer has not
    // read yet; it drops to zero once every byte was taken.
    const double deadline = SystemClock::shared()->uptime() + waitLimit;
    for (;;) {
        int unread = 0;
        if (::ioctl(socket_.fd(), SIOCOUTQ, &unread) != 0) return false;
        if (unread == 0) return true;
        // The queue can only be asked for its size, so this looks again every millisecond until it
        // is empty, the daemon stops or the limit passes.
        if (stopRequested(stopFd_) || SystemClock::shared()->uptime() > deadline) return false;
        SystemSleeper::shared()->sleep(0.001);
    }
}

FakeDaemon::FakeDaemon(std::string socketPath, FakeScript script)
    : path_(std::move(socketPath)), script_(std::move(script)) {
    bindAt(Mode::serving);
    thread_ = std::thread([this] { serve(); });
}

FakeDaemon::FakeDaemon(std::string socketPath, Mode mode) : path_(std::move(socketPath)) {
    bindAt(mode);
}

// Removes a file left at the path first, since bind refuses a path that exists. Errors are thrown
// out of the constructor, so the destructor does not run then; the descriptors are handed to
// members right away for that reason.
void FakeDaemon::bindAt(Mode mode) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) fail("pipe", errno);
    stopRead_.reset(pipeFds[0]);
    stopWrite_.reset(pipeFds[1]);

    ::unlink(path_.c_str());
    listener_ = UnixSocket::create();
    if (!listener_.valid()) fail("socket", errno);
    const auto address = UnixSocket::address(path_);
    if (!address) throw std::runtime_error("fake daemon: socket path too long: " + path_);
    if (const int error = listener_.bind(*address); error != 0) fail("bind " + path_, error);
    if (mode == Mode::boundOnly) return;
    if (const int error = listener_.listen(8); error != 0) fail("listen", error);
}

bool FakeDaemon::hasWaitingConnection() const {
    pollfd waiting{listener_.fd(), POLLIN, 0};
    // A listening socket polls readable while a connection is pending; the zero timeout makes this
    // a look that neither waits nor accepts.
    return ::poll(&waiting, 1, 0) == 1;
}

FakeDaemon::~FakeDaemon() {
    // Only the serving constructor starts a thread; the other modes have nothing to stop.
    if (thread_.joinable()) {
        const char byte = 0;
        [[maybe_unused]] const auto ignored = ::write(stopWrite_.get(), &byte, 1);
        thread_.join();
    }
    ::unlink(path_.c_str());
}

void FakeDaemon::serve() {
    for (;;) {
        pollfd fds[2] = {{listener_.fd(), POLLIN, 0}, {stopRead_.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Checked before accepting, so a connection still pending at the stop is not served.
        if (fds[1].revents != 0) return;
        UnixSocket accepted = listener_.accept();
        if (!accepted.valid()) continue;
        // Lives for one turn of the loop: the connection ends when the script returns, which
        // closingWithoutReply relies on.
        FakeConnection connection(std::move(accepted), stopRead_.get(), [this](std::string line) {
            std::lock_guard lock(mutex_);
            requests_.push_back(std::move(line));
        });
        script_(connection);
    }
}

std::vector<std::string> FakeDaemon::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

FakeScript FakeDaemon::replying(std::string line) {
    return sending(line + "\n");
}

FakeScript FakeDaemon::sending(std::string bytes) {
    return [bytes = std::move(bytes)](FakeConnection& connection) {
        if (connection.readRequest()) connection.send(bytes);
    };
}

FakeScript FakeDaemon::replyingInPieces(std::vector<std::string> pieces) {
    return [pieces = std::move(pieces)](FakeConnection& connection) {
        if (connection.readRequest()) connection.sendInPieces(pieces);
    };
}

FakeScript FakeDaemon::closingWithoutReply() {
    return [](FakeConnection& connection) { connection.readRequest(); };
}

FakeScript FakeDaemon::flooding(std::size_t count) {
    return [count](FakeConnection& connection) {
        if (!connection.readRequest()) return;
        // The client stops reading at its cap and closes, which ends this send early.
        connection.send(std::string(count, 'x'));
        // Keeps the socket open after the last byte, so a client that has not reached its cap sees
        // no end of stream.
        connection.waitForHangUp();
    };
}

FakeScript FakeDaemon::replyingAfterHangUp(std::string line) {
    return [line = std::move(line)](FakeConnection& connection) {
        if (!connection.readRequest()) return;
        connection.waitForHangUp();
        connection.send(line + "\n");
    };
}

FakeScript FakeDaemon::resettingAfterRequest() {
    return [](FakeConnection& connection) {
        // Linux reports a reset to the peer when a Unix socket is closed with unread bytes in its
        // queue, so the request must have arrived but stay unread.
        if (connection.waitForData()) connection.close();
    };
}

}  // namespace halvex::test
