#pragma once

#include <sys/types.h>

#include <string>
#include <thread>
#include <vector>

#include "Platform/UniqueFd.h"

namespace halvex::test {

/// Another local user churning connects on a socket: `processes` processes of user `uid`
/// connect, over and over, at the priority the test runs at, until this goes; half of them
/// hang up at once, the others keep connections open until the server turns them away.
class ConnectFlood {
public:
    ConnectFlood(const std::string& socketPath, uid_t uid, int processes);
    ~ConnectFlood();
    ConnectFlood(const ConnectFlood&) = delete;
    ConnectFlood& operator=(const ConnectFlood&) = delete;

    /// Waits until every process has connected once; false when that takes over `seconds`.
    bool waitUntilFlooding(double seconds);
    /// Ends the flood; whether every process became the user and connected at least once.
    bool stop();

private:
    /// Closed to end the flood: every process watches the other end.
    UniqueFd stopWrite_;
    UniqueFd stopRead_;
    /// Each process writes a byte here after its first connect.
    UniqueFd connectedRead_;
    UniqueFd connectedWrite_;
    std::vector<std::thread> waiters_;
    std::vector<int> statuses_;
};

}  // namespace halvex::test
