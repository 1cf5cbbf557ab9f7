#include "Platform/Simulated/MachineClient.h"

#include <sys/socket.h>
#include <unistd.h>

#include "Platform/RootPrefix.h"
#include "Platform/Simulated/MachineWire.h"
#include "Platform/Socket/UnixSocket.h"

namespace halvex {

std::string MachineClient::socketPath() {
    return RootPrefix::resolve(machinewire::socketPath);
}

bool MachineClient::isTrustedServer(const UnixSocket& socket) {
    // Whoever binds the path first is "the kernel" to every client: only a laptop run by
    // root (as the real one is) or by this very user (who can fool only themselves) is
    // believed.
    const auto server = socket.peerCredentials();
    return server && (server->uid == 0 || server->uid == ::geteuid());
}

std::unique_ptr<MachineClient> MachineClient::open(std::string_view service) {
    // A laptop that has stopped leaves its backlog full after a while: the connect waits no
    // longer than an answer would.
    UnixSocket socket = UnixSocket::connectTo(socketPath(), machinewire::clientTimeoutSeconds);
    if (!socket.valid()) return nullptr;
    if (!isTrustedServer(socket)) return nullptr;
    auto client = std::make_unique<MachineClient>(std::move(socket));
    const std::string greeting = std::string(service) + "\n";
    if (!client->send(greeting.data(), greeting.size())) return nullptr;
    std::string answer;
    if (client->readLine(answer, machinewire::maxGreetingLength) != SocketReader::Result::ok ||
        answer != machinewire::greetingAccepted) {
        return nullptr;
    }
    return client;
}

void MachineClient::waitWithoutTimeout() {
    socket_.setReceiveTimeout(timeval{0, 0});
}

void MachineClient::shutdown() {
    ::shutdown(socket_.fd(), SHUT_RDWR);
}

bool MachineClient::send(const void* data, std::size_t size) {
    return socket_.sendAll(data, size);
}

}  // namespace halvex
