#include "Platform/Dispatch/ConcurrentQueue.h"

namespace halvex {

std::shared_ptr<ConcurrentQueue> ConcurrentQueue::global() {
    // Never destroyed: work on it (a delayed exit, say) may still run while the
    // process tears down its statics.
    static auto* instance =
        new std::shared_ptr<ConcurrentQueue>(std::make_shared<ConcurrentQueue>("com.halvex.global"));
    return *instance;
}

}  // namespace halvex
