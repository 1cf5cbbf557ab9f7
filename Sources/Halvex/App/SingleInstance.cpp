#include "Halvex/App/SingleInstance.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>

#include "Halvex/App/SingleInstanceMessage.h"
#include "Platform/Socket/UnixSocket.h"

namespace halvex {
namespace {

/// How long the running copy gives one later launch to send its message.
constexpr double exchangeTimeout = 2.0;

void makeOwnFolder(const std::string& socketPath) {
    const auto folder = std::filesystem::path(socketPath).parent_path();
    std::error_code error;
    if (std::filesystem::create_directories(folder, error)) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    }
}

}  // namespace

struct SingleInstance::Listener {
    UnixSocket server;
    UniqueFd wake;
    std::string path;
    ino_t inode = 0;
    std::shared_ptr<DispatchQueue> queue;
    Handler handler;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    std::thread thread;

    void run() {
        pollfd fds[2] = {{server.fd(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
        while (true) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents != 0) return;
            if (fds[0].revents & POLLIN) serveOne();
        }
    }

    void serveOne() {
        auto client = server.accept();
        if (!client.valid()) return;
        client.setTimeouts(exchangeTimeout);
        const auto peer = client.peerCredentials();
        if (!peer || peer->uid != ::geteuid()) return;
        const auto received = client.receiveLine(SingleInstanceMessage::maxBytes);
        const auto line = received.line();
        if (!line) return;
        auto message = SingleInstanceMessage::decode(std::string(*line));
        if (!message) return;
        client.sendAll(SingleInstanceMessage::acknowledgement());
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
