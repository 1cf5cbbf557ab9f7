#include "HalvexHelper/SystemConsoleUser.h"

#include <utility>

#include "Platform/ConsoleUser.h"
#include "Platform/ConsoleUserNotification.h"

namespace halvex {

std::optional<UserIds> SystemConsoleUser::copyConsoleUser() {
    const auto user = ::halvex::copyConsoleUser();
    if (!user) return std::nullopt;
    return UserIds{user->uid, user->gid};
}

std::shared_ptr<void> SystemConsoleUser::watchChanges(std::function<void()> changed,
                                                      std::function<void()> ended) {
    return ConsoleUserNotification::create(std::move(changed), std::move(ended));
}

}  // namespace halvex
