#pragma once

#include "Halvex/Model/ModelServices.h"
#include "HalvexUI/Binding/Subscription.h"

namespace halvex {

/// The throttler's list of limits as a subscription of a binding.
inline Subscribe subscribeToLimits(ProcessLimits& throttler) {
    return [&throttler](std::function<void()> changed) -> Unsubscribe {
        const int id = throttler.addObserver([changed](const std::vector<ActiveLimit>&) { changed(); });
        return [&throttler, id] { throttler.removeObserver(id); };
    };
}

}  // namespace halvex
