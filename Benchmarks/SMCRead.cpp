// How long one SMC key read takes: the laptop's own key exchange in this process, and
// SMCConnection::read over the laptop's socket (two user-client calls).
#include <benchmark/benchmark.h>

#include <memory>

#include "HalvexCore/SMC/SMCConnection.h"
#include "Machine/Machine.h"
#include "Support/SimulatedLaptop.h"

namespace halvex {
namespace {

void readInProcess(benchmark::State& state, const char* key) {
    Machine machine(std::make_shared<ManualClock>());
    SMCKeyRecord info;
    info.setKey(SMCKeyStore::code(key));
    info.setCommand(SMCKeyRecord::readKeyInfo);
    SMCKeyRecord reply;
    for (auto _ : state) {
        machine.smcCall(info, reply, MachinePeer{});
        SMCKeyRecord read = info;
        read.setDataSize(reply.dataSize());
        read.setCommand(SMCKeyRecord::readBytes);
        machine.smcCall(read, reply, MachinePeer{});
        benchmark::DoNotOptimize(reply);
    }
}

void readOverSocket(benchmark::State& state, const char* key) {
    test::SimulatedLaptop laptop;
    const auto smc = SMCConnection::open();
    if (!smc) {
        state.SkipWithError("no SMC connection");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(smc->read(key));
}

BENCHMARK_CAPTURE(readInProcess, TB0T, "TB0T");
BENCHMARK_CAPTURE(readInProcess, bfD0, "bfD0");
BENCHMARK_CAPTURE(readOverSocket, TB0T, "TB0T");
BENCHMARK_CAPTURE(readOverSocket, bfD0, "bfD0");

}  // namespace
}  // namespace halvex

BENCHMARK_MAIN();
