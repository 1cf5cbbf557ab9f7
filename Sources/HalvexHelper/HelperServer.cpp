#include "HalvexHelper/HelperServer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexCore/HelperProtocol/HelperIdentifier.h"
#include "HalvexCore/Logger/HXLog.h"
#include "HalvexHelper/HelperStartupError.h"
#include "Platform/RootPrefix.h"

namespace halvex {
namespace {

/// How long the accept loop rests when the process or the system is out of descriptors,
/// instead of failing in a tight loop until one frees up.
constexpr double descriptorBackoffSeconds = 0.5;

[[noreturn]] void failStartup(const std::string& line) {
    HXLog::file(line);
    throw HelperStartupError(2, line);
}

std::string systemText(int error) {
    return std::strerror(error);
}

}  // namespace

HelperServer::HelperServer(std::shared_ptr<Clock> clock, std::shared_ptr<Sleeper> sleeper,
                           DispatchQueue& acceptQueue, DispatchQueue& ioQueue,
                           std::shared_ptr<ConsoleUserSource> consoleUser, RequestHandler onRequest)
    : clock_(std::move(clock)),
      sleeper_(std::move(sleeper)),
      acceptQueue_(acceptQueue),
      ioQueue_(ioQueue),
      consoleUser_(std::move(consoleUser)),
      onRequest_(std::move(onRequest)),
      refusals_(clock_) {}

HelperServer::~HelperServer() {
    stop();
}

std::string HelperServer::socketPath() {
    return RootPrefix::resolve(HelperClient::socketPath);
}

void HelperServer::startSocket() {
    const std::string path = socketPath();
    // Whatever a crashed run left at the path goes; only root may write under /var/run.
    ::unlink(path.c_str());
    UnixSocket socket = UnixSocket::create();
    if (!socket.valid()) failStartup("socket() failed: " + systemText(errno));
    const auto address = UnixSocket::address(path);
    if (!address) failStartup("socket path too long");
    if (const int error = socket.bind(*address)) failStartup("bind() failed: " + systemText(error));
    [[maybe_unused]] const int owned = ::chown(path.c_str(), 0, 0);
    if (::chmod(path.c_str(), socketMode) != 0) failStartup("chmod() on socket failed: " + systemText(errno));
    if (const int error = socket.listen(backlog)) failStartup("listen() failed: " + systemText(error));
    {
        std::lock_guard lock(listenerMutex_);
        if (stopping_) {
            // A stop that came while the socket was being set up (a signal at start) wins.
            ::unlink(path.c_str());
            return;
        }
        listener_ = std::move(socket);
        opened_ = true;
    }
    HXLog::file("listening on " + path + ", console uid " + std::to_string(consoleUser().uid));
}

void HelperServer::startAccepting() {
    {
        std::lock_guard lock(listenerMutex_);
        if (!listener_.valid() || stopping_) return;
        accepting_ = true;
    }
    acceptQueue_.async([this] { acceptLoop(); });
}

void HelperServer::stop() {
    if (stopping_.exchange(true)) return;
    bool removeFile;
    {
        std::lock_guard lock(listenerMutex_);
        // Shutting the socket down wakes a blocked accept(); the loop closes the descriptor
        // itself, so that it is never closed under a running accept() and reused meanwhile.
        if (listener_.valid()) ::shutdown(listener_.fd(), SHUT_RDWR);
        if (!accepting_) listener_.close();
        removeFile = opened_;
    }
    if (removeFile) ::unlink(socketPath().c_str());
}

UserIds HelperServer::consoleUser() const {
    if (const auto user = consoleUser_->copyConsoleUser(); user && user->uid != 0) return *user;
    struct stat console;
    if (::stat(RootPrefix::resolve("/dev/console").c_str(), &console) != 0) return UserIds{};
    return UserIds{console.st_uid, console.st_gid};
}

bool HelperServer::admits(uid_t uid) const {
    return uid == 0 || uid == consoleUser().uid;
}

void HelperServer::acceptLoop() {
    while (!stopping_) {
        UnixSocket client = listener_.accept();
        if (!client.valid()) {
            const int error = errno;
            if (stopping_) break;
            if (error == EINTR) continue;
            HXLog::file("accept() failed: " + systemText(error));
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
                sleeper_->sleep(descriptorBackoffSeconds);
            }
            continue;
        }
        // Credentials come from the kernel for this very connection; a peer that has
        // vanished already gets nothing.
        const auto peer = client.peerCredentials();
        if (!peer) continue;
        if (!admits(peer->uid)) {
            refusals_.refused(peer->uid);
            continue;
        }
        auto connection = std::make_shared<HelperConnection>(std::move(client), clock_, abandoning_);
        ioQueue_.async([this, connection] { handleClient(connection); });
    }
    std::lock_guard lock(listenerMutex_);
    listener_.close();
}

void HelperServer::handleClient(const std::shared_ptr<HelperConnection>& connection) {
    const auto line = connection->readLine();
    if (!line) return;
    std::optional<HelperRequest> request;
    try {
        request = HelperRequest::decode(*line);
    } catch (const std::exception&) {
        // Unreadable input of any kind gets the same answer and no heartbeat.
        connection->writeReply(HelperReply{HelperIdentifier::fresh(), false, "invalid request"});
        return;
    }
    onRequest_(std::move(*request), connection);
}

}  // namespace halvex
