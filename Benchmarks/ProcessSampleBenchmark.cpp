// One full process sample of every visible process, timed beside the system's
// own `ps -e -o pid,ppid,uid,time,rss,comm` on the same machine in the same run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "Halvex/Processes/ProcessInfoReader.h"
#include "Halvex/Processes/ProcessTree.h"
#include "Platform/Process/ProcessTable.h"

extern char** environ;

namespace halvex {
namespace {

/// What the energy screen reads of every process: the tree (parent, responsible
/// process, terminal, user, start), the counters (CPU, energy, memory), the
/// path and the name, and the swap in use.
void FullProcessSample(benchmark::State& state) {
    const ProcessTable& table = ProcessTable::system();
    std::size_t listed = 0;
    std::size_t sampled = 0;
    for (auto _ : state) {
        const auto pids = ProcessTree::allPIDs(table);
        // One pass: every query below shares what the tree read of each process.
        const auto pass = table.beginPass();
        ProcessTree tree(table);
        tree.refresh(pids, *pass);
        listed = pids.size();
        sampled = 0;
        for (const Pid pid : pids) {
            const auto counters = pass->counters(pid);
            if (!counters) continue;
            ++sampled;
            benchmark::DoNotOptimize(counters);
            benchmark::DoNotOptimize(ProcessInfoReader::path(pid, *pass));
            benchmark::DoNotOptimize(ProcessInfoReader::shortName(pid, *pass));
        }
        benchmark::DoNotOptimize(table.swapUsedBytes());
        benchmark::DoNotOptimize(tree);
    }
    state.counters["listed"] = double(listed);
    state.counters["sampled"] = double(sampled);
}

/// Runs ps with its output on a pipe that is read to the end; returns its line count.
std::size_t runPs() {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    char* argv[] = {const_cast<char*>("ps"), const_cast<char*>("-e"), const_cast<char*>("-o"),
                    const_cast<char*>("pid,ppid,uid,time,rss,comm"), nullptr};
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, "ps", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::size_t lines = 0;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) lines += std::size_t(std::count(buffer, buffer + n, '\n'));
    }
    ::close(pipeEnds[0]);
    if (error != 0) throw std::runtime_error("ps could not be started");
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return lines;
}

void PsCommand(benchmark::State& state) {
    std::size_t lines = 0;
    for (auto _ : state) lines = runPs();
    state.counters["listed"] = double(lines > 0 ? lines - 1 : 0);  // without the header
}

BENCHMARK(FullProcessSample)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PsCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace halvex

BENCHMARK_MAIN();
