#pragma once

#include <functional>

namespace halvex {

/// Ends a subscription to an observer list when called.
using Unsubscribe = std::function<void()>;
/// Subscribes `changed` to one of the model's observer lists and returns how to
/// end that subscription. Any observer list adapts to this in one line.
using Subscribe = std::function<Unsubscribe(std::function<void()> changed)>;

}  // namespace halvex
