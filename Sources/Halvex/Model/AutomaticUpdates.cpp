/*
 * Settles an update check on the spot: the completion has already run when check() returns.
 */
#include "Halvex/Model/AutomaticUpdates.h"

#include <utility>

#include "Halvex/Model/UpdateSigningKey.h"

namespace halvex {

// An empty function is replaced here, so check() can call hasSigningKey_ without testing it.
PlaceholderUpdater::PlaceholderUpdater(std::function<bool()> hasSigningKey)
    : hasSigningKey_(hasSigningKey ? std::move(hasSigningKey) : [] { return bundleHasUsableUpdateKey(); }) {}

void PlaceholderUpdater::check(bool, std::function<void(const UpdateCheckResult&)> completion) {
    const UpdateCheckResult result =
        hasSigningKey_() ? UpdateCheckResult::failed(noServiceText) : UpdateCheckResult::unavailable();
    if (completion) completion(result);
}

}  // namespace halvex
