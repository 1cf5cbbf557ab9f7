#include "Support/App/SettleQueues.h"

namespace halvex::test {

namespace {
// Work that keeps handing on work for this many rounds never ends.
constexpr int maximumRounds = 200;
}  // namespace

bool settleQueues(DrainedMainQueue& main, std::initializer_list<SerialQueue*> queues) {
    const auto runAll = [&] {
        for (SerialQueue* queue : queues) queue->sync([] {});
    };
    for (int round = 0; round < maximumRounds; ++round) {
        runAll();
        (*queues.begin())->sync([] {});
        // A timer's next firing waits on the main queue as delayed work. It is not work to
        // do now: on the tests' clock it falls due only when the test moves the clock, so
        // waiting for it here would only go round the queues until the rounds run out.
        if (main.drain() == 0) {
            runAll();
            if (main.drain() == 0) return true;
        }
    }
    return false;
}

}  // namespace halvex::test
