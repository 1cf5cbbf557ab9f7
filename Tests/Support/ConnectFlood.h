#pragma once

#include <sys/types.h>

#include <string>
#include <thread>
#include <vector>

#include "Platform/UniqueFd.h"

namespace halvex::test {

/// A flood's size: how many processes connect, and how many busy loops of the same user run
/// beside them.
struct FloodSize {
    int processes;
    int busyLoops = 0;
};

/// The floods the daemon is held against: the flooding user's loops leave the daemon less
/// of the machine.
inline constexpr FloodSize testedFloods[] = {{32, 4}, {64, 4}};

/// A test's name for `size`.
inline std::string floodName(const FloodSize& size) {
    return std::to_string(size.processes) + "Processes";
}

/// Another local user flooding a socket: the processes of `size`, of user `uid`, connect, over
/// and over, at the priority the test runs at, until this goes. A third of them hang up at
/// once; a third keep connections open until the server turns them away; a third keep them
/// open sending half a request line. Beside them, its busy loops keep a core busy each.
class ConnectFlood {
public:
    ConnectFlood(const std::string& socketPath, uid_t uid, FloodSize size);
    ~ConnectFlood();
    ConnectFlood(const ConnectFlood&) = delete;
    ConnectFlood& operator=(const ConnectFlood&) = delete;

    /// Waits until every connecting process has reached the socket (connected, or found its
    /// backlog full); false when that takes over `seconds`.
    bool waitUntilFlooding(double seconds);
    /// Ends the flood; whether every process became the user and every connecting one
    /// reached the socket.
    bool stop();

private:
    /// Closed to end the flood: every process watches the other end.
    UniqueFd stopWrite_;
    UniqueFd stopRead_;
    /// Each process writes a byte here once it has reached the socket.
    UniqueFd connectedRead_;
    UniqueFd connectedWrite_;
    std::vector<std::thread> waiters_;
    std::vector<int> statuses_;
    /// How many of the processes connect (the busy loops come after them).
    std::size_t connecting_ = 0;
};

}  // namespace halvex::test
