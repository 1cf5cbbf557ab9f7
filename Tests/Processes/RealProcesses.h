#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Halvex/Processes/LimitConfig.h"
#include "Platform/Process/ProcFsProcessTable.h"
#include "Support/SpawnedProcess.h"

namespace halvex::test {

/// The CPU time the kernel's accounting gives a process, seconds.
inline double accountedCpu(Pid pid) {
    const auto& table = ProcFsProcessTable::system();
    const auto stat = table.readStat(pid);
    return stat ? double(stat->userTicks + stat->systemTicks) / double(table.ticksPerSecond()) : 0.0;
}

/// The kernel's one-letter state of a process ('T' while stopped); '?' when gone.
inline char schedulerState(Pid pid) {
    const auto stat = ProcFsProcessTable::system().readStat(pid);
    return stat ? stat->state : '?';
}

/// Polls `condition` until it holds; false after `timeout` seconds, which only a fault runs
/// out: a loaded machine may take seconds to run a child as far as a test waits for.
inline bool eventually(const std::function<bool()>& condition, double timeout = 30.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

/// The CPU share of each of `pids` over the same `seconds` of wall time, in cores.
inline std::vector<double> sharesOver(const std::vector<Pid>& pids, double seconds) {
    std::vector<double> before;
    for (const Pid pid : pids) before.push_back(accountedCpu(pid));
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<double> shares;
    for (std::size_t i = 0; i < pids.size(); ++i)
        shares.push_back((accountedCpu(pids[i]) - before[i]) / wall);
    return shares;
}

/// Whether a process that ran `used` core-seconds in `seconds` under a cap of `cap` cores ran
/// past its cap and its bucket of credit, so that the limiter must have held it. A tenth of
/// a core-second covers the limiter's sampling.
inline bool ranPastItsCap(double used, double cap, double seconds) {
    return used > cap * seconds + LimitConfig{LimitConfig::Mode::cpu(cap)}.bucketSize() + 0.1;
}

/// A busy child: hashes an endless stream of zeros on one core.
inline SpawnedProcess busyChild() {
    return SpawnedProcess("sha256sum", {"sha256sum", "/dev/zero"});
}

/// A pipe whose reading end the test keeps; the writing end goes to a child.
class OutputPipe {
public:
    OutputPipe() {
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        read_ = ends[0];
        write_ = ends[1];
    }
    ~OutputPipe() {
        closeWriter();
        if (read_ >= 0) ::close(read_);
    }
    OutputPipe(const OutputPipe&) = delete;
    OutputPipe& operator=(const OutputPipe&) = delete;

    int writer() const { return write_; }
    /// Whether the output ends (every writing end closed) within `timeout` seconds.
    bool endsWithin(double timeout) {
        pollfd entry{read_, POLLIN, 0};
        if (::poll(&entry, 1, int(timeout * 1000)) <= 0) return false;
        char c = 0;
        return ::read(read_, &c, 1) == 0;
    }
    /// Closes the test's copy of the writing end, so that reading ends with the child's output.
    void closeWriter() {
        if (write_ >= 0) ::close(write_);
        write_ = -1;
    }
    /// The next line, without its newline; "" at the end of the output. A child that writes
    /// no whole line within `timeout` seconds fails the test, which gets what came.
    std::string line(double timeout = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        std::string text;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd entry{read_, POLLIN, 0};
            const int ready = left.count() > 0 ? ::poll(&entry, 1, int(left.count())) : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) {
                ADD_FAILURE() << "the child wrote no whole line within " << timeout << " s (only \"" << text
                              << "\")";
                return text;
            }
            char c = 0;
            if (::read(read_, &c, 1) != 1 || c == '\n') return text;
            text.push_back(c);
        }
    }

private:
    int read_ = -1;
    int write_ = -1;
};

}  // namespace halvex::test
