#pragma once

#include "Platform/Dispatch/DispatchQueue.h"

namespace halvex {

/// The queue of the main thread, which owns all interface state. The
/// application's implementation posts into its event loop; a program without
/// one, and every test, uses DrainedMainQueue.
class MainQueue : public DispatchQueue {
public:
    using DispatchQueue::DispatchQueue;
};

}  // namespace halvex
