// A client of the daemon's socket for tests that need a peer of another user: connects,
// sends one line and reports through its exit status what came back.
//   halvex-helper-peer SOCKET LINE [GO-FILE]
//   0: a reply with "ok":true   1: another reply   2: closed without a reply
//   3: could not connect        4: wrong arguments 5: the connection was reset
// With GO-FILE the line's first byte goes at once, and the rest only once GO-FILE exists
// (GO-FILE + ".sent" is created in between), as a slow peer would send it.
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "Platform/Socket/UnixSocket.h"

namespace {

bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

/// Waits up to 20 s for `path` to appear.
bool waitFor(const std::string& path) {
    for (int attempt = 0; attempt < 2000; ++attempt) {
        if (exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) return 4;
    halvex::UnixSocket socket = halvex::UnixSocket::connectTo(argv[1]);
    if (!socket.valid()) return 3;
    socket.setTimeouts(10);
    std::string line = std::string(argv[2]) + "\n";
    if (argc == 4) {
        if (!socket.sendAll(line.substr(0, 1))) return 2;
        line.erase(0, 1);
        std::ofstream(std::string(argv[3]) + ".sent") << "";
        if (!waitFor(argv[3])) return 4;
    }
    if (!socket.sendAll(line)) return errno == ECONNRESET ? 5 : 2;
    const halvex::ReceivedLine received = socket.receiveLine(1024 * 1024);
    if (received.end == halvex::ReceivedLine::End::failed && received.error == ECONNRESET) return 5;
    const auto reply = received.line();
    if (!reply) return 2;
    return reply->find("\"ok\":true") != std::string_view::npos ? 0 : 1;
}
