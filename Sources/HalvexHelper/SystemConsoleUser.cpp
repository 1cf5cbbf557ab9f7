/*
 * Asks the platform for the console user and repacks the uid and gid as UserIds, passing on an
 * absent user as nullopt.
 */
#include "HalvexHelper/SystemConsoleUser.h"

#include "Platform/ConsoleUser.h"

namespace halvex {

std::optional<UserIds> SystemConsoleUser::copyConsoleUser() {
    // Unqualified, the name would find this method and recurse.
    const auto user = ::halvex::copyConsoleUser();
    if (!user) return std::nullopt;
    return UserIds{user->uid, user->gid};
}

}  // namespace halvex
