#include "Support/App/SettleQueues.h"

namespace halvex::test {

void settleQueues(DrainedMainQueue& main, std::initializer_list<SerialQueue*> queues) {
    const auto runAll = [&] {
        for (SerialQueue* queue : queues) queue->sync([] {});
    };
    for (int round = 0; round < 200; ++round) {
        runAll();
        (*queues.begin())->sync([] {});
        if (main.drain() == 0 && main.pendingCount() == 0) {
            runAll();
            if (main.drain() == 0) return;
        }
    }
}

}  // namespace halvex::test
