#include "HalvexCore/Hardware/HardwareClamps.h"
#include "HalvexCore/Hardware/HardwareController.h"
#include "HalvexCore/Hardware/HardwareMessages.h"
#include "HalvexCore/MCL/MCLError.h"

namespace halvex {

// The platform applies native changes asynchronously, so each one is confirmed by
// polling the native status for a short while; at the application's end, only while the
// time it has left lasts, as the platform applies the change without the application.

void HardwareController::applyNativeLimit(int limit) {
    const int requested = HardwareClamps::limit(limit);
    if (requested >= nativeInProcessMinimum) {
        native_->setLimit(requested);
    } else {
        // The platform accepts lower limits only from root.
        requireHelper();
        helper_.nativeSet(requested);
    }

    for (int read = 0; read < nativeSetPolls; ++read) {
        const MCLStatus status = native_->status();
        if (status.enabled && status.appliedLimit == requested) return;
        if (helper_.finishTimeUp()) return;
        sleeper_->sleep(nativePollInterval);
    }
    throw MCLError(HardwareMessages::limitDidNotApply(requested, native_->status().appliedLimit));
}

void HardwareController::clearNativeLimit() {
    // The daemon also removes the limit's stored preference, so it is preferred when it answers.
    if (helperAvailable()) {
        helper_.nativeClear();
    } else {
        native_->disable();
    }

    for (int read = 0; read < nativeClearPolls; ++read) {
        if (!native_->status().enabled) return;
        if (helper_.finishTimeUp()) return;
        sleeper_->sleep(nativePollInterval);
    }
    throw MCLError(std::string(HardwareMessages::nativeStillEnabled));
}

}  // namespace halvex
