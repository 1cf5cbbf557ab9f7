#pragma once

#include <initializer_list>

#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Platform/Dispatch/SerialQueue.h"

namespace halvex::test {

/// Runs `queues` in turn and drains `main` until a full round finds nothing
/// more to do. Work hops between the queues, so the first (the one the others
/// hand their results to) runs once more at the end of every round. Work that
/// waits for a later moment of the clock is left waiting. Returns whether the
/// queues settled, false when work kept coming for as many rounds as it allows.
bool settleQueues(DrainedMainQueue& main, std::initializer_list<SerialQueue*> queues);

}  // namespace halvex::test
