// A client of the daemon's socket for tests that need a peer of another user: connects,
// sends one line and reports through its exit status what came back.
//   halvex-helper-peer SOCKET LINE
//   0: a reply with "ok":true   1: another reply   2: closed without a reply
//   3: could not connect        4: wrong arguments
#include <string>

#include "Platform/Socket/UnixSocket.h"

int main(int argc, char** argv) {
    if (argc != 3) return 4;
    halvex::UnixSocket socket = halvex::UnixSocket::connectTo(argv[1]);
    if (!socket.valid()) return 3;
    socket.setTimeouts(10);
    if (!socket.sendAll(std::string(argv[2]) + "\n")) return 2;
    const halvex::ReceivedLine received = socket.receiveLine(1024 * 1024);
    const auto line = received.line();
    if (!line) return 2;
    return line->find("\"ok\":true") != std::string_view::npos ? 0 : 1;
}
