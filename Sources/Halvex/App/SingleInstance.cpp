#include "Halvex/App/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "Halvex/App/SingleInstanceMessage.h"
#include "Platform/Socket/UnixSocket.h"

namespace halvex {
namespace {

/// How long the running copy gives one later launch to send its whole message.
constexpr auto exchangeDeadline = std::chrono::seconds(2);
/// Launches heard at once; the oldest goes when another comes, so that connections
/// held open cannot keep a real launch out.
constexpr std::size_t maxPending = 16;

void makeOwnFolder(const std::string& socketPath) {
    const auto folder = std::filesystem::path(socketPath).parent_path();
    std::error_code error;
    if (std::filesystem::create_directories(folder, error)) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    }
}

}  // namespace

struct SingleInstance::Listener {
    /// A later launch being heard: what it has sent so far, and when its time is up.
    struct Pending {
        UnixSocket socket;
        std::string received;
        std::chrono::steady_clock::time_point deadline;
    };

    UnixSocket server;
    UniqueFd wake;
    std::string path;
    ino_t inode = 0;
    std::shared_ptr<DispatchQueue> queue;
    Handler handler;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    std::thread thread;
    std::vector<Pending> pending;

    /// Hears every launch at once, none waiting on another: each has one deadline for
    /// its whole exchange, so a client sending a byte now and then is simply let go.
    void run() {
        std::vector<pollfd> fds;
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            std::erase_if(pending, [&](const Pending& p) { return p.deadline <= now; });
            fds.assign({{server.fd(), POLLIN, 0}, {wake.get(), POLLIN, 0}});
            int timeout = -1;
            for (const Pending& p : pending) {
                fds.push_back({p.socket.fd(), POLLIN, 0});
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(p.deadline - now).count();
                timeout = timeout < 0 ? int(left) : std::min(timeout, int(left));
            }
            if (::poll(fds.data(), fds.size(), timeout) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents != 0) return;
            // Back to front, so that removing one leaves the indices before it as they are.
            for (std::size_t i = pending.size(); i-- > 0;) {
                if (fds[i + 2].revents != 0 && !readFrom(pending[i])) pending.erase(pending.begin() + i);
            }
            if (fds[0].revents & POLLIN) accept();
        }
    }

    void accept() {
        auto client = server.accept();
        if (!client.valid()) return;
        const auto peer = client.peerCredentials();
        if (!peer || peer->uid != ::geteuid()) return;
        ::fcntl(client.fd(), F_SETFL, ::fcntl(client.fd(), F_GETFL) | O_NONBLOCK);
        if (pending.size() >= maxPending) pending.erase(pending.begin());
        pending.push_back({std::move(client), {}, std::chrono::steady_clock::now() + exchangeDeadline});
    }

    /// Takes what `client` has sent; false once its exchange is over, answered or not.
    bool readFrom(Pending& client) {
        char buffer[4096];
        for (;;) {
            const ssize_t count = ::recv(client.socket.fd(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
            if (count == 0) return false;
            client.received.append(buffer, std::size_t(count));
            const auto newline = client.received.find('\n');
            if (newline != std::string::npos) {
                answer(client, client.received.substr(0, newline));
                return false;
            }
            if (client.received.size() > SingleInstanceMessage::maxBytes) return false;
        }
    }

    void answer(Pending& client, const std::string& line) {
        auto message = SingleInstanceMessage::decode(line);
        if (!message) return;
        // The answer is a few bytes into an empty socket buffer: it never waits.
        client.socket.sendAll(SingleInstanceMessage::acknowledgement());
        queue->async([alive = alive, handler = handler, urls = std::move(message->urls)]() mutable {
            if (alive->load()) handler(std::move(urls));
        });
    }
};

SingleInstance::SingleInstance(std::unique_ptr<Listener> listener) : listener_(std::move(listener)) {}

SingleInstance::~SingleInstance() {
    listener_->alive->store(false);
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(listener_->wake.get(), &one, sizeof one);
    if (listener_->thread.joinable()) listener_->thread.join();
    // The socket file goes only while it is still this copy's own.
    struct stat info;
    if (::lstat(listener_->path.c_str(), &info) == 0 && info.st_ino == listener_->inode) {
        ::unlink(listener_->path.c_str());
    }
}

bool SingleInstance::handOver(const std::string& socketPath, const std::vector<std::string>& urls) {
    auto socket = UnixSocket::connectTo(socketPath);
    if (!socket.valid()) return false;
    socket.setTimeouts(handOverTimeout);
    if (!socket.sendAll(SingleInstanceMessage{urls}.encoded())) return false;
    const auto reply = socket.receiveLine(1024);
    const auto line = reply.line();
    return line && std::string(*line) + "\n" == SingleInstanceMessage::acknowledgement();
}

std::pair<SingleInstance::Outcome, std::unique_ptr<SingleInstance>> SingleInstance::claim(
    const std::string& socketPath, const std::vector<std::string>& urls, std::shared_ptr<DispatchQueue> queue,
    Handler handler) {
    // Two tries: a copy that starts at the same moment may win the socket between
    // this copy's failed hand-over and its own listen.
    for (int attempt = 0;; ++attempt) {
        if (handOver(socketPath, urls)) return {Outcome::handedOver, nullptr};
        makeOwnFolder(socketPath);
        try {
            auto listener = std::make_unique<Listener>();
            listener->server = UnixSocket::listenAt(socketPath, 0600, 8);
            listener->wake = UniqueFd(::eventfd(0, EFD_CLOEXEC));
            if (!listener->wake) throw std::system_error(errno, std::generic_category(), "eventfd");
            struct stat info;
            if (::lstat(socketPath.c_str(), &info) == 0) listener->inode = info.st_ino;
            listener->path = socketPath;
            listener->queue = std::move(queue);
            listener->handler = std::move(handler);
            auto* raw = listener.get();
            listener->thread = std::thread([raw] { raw->run(); });
            return {Outcome::primary,
                    std::unique_ptr<SingleInstance>(new SingleInstance(std::move(listener)))};
        } catch (const std::system_error&) {
            if (attempt >= 1) throw;
        }
    }
}

}  // namespace halvex
