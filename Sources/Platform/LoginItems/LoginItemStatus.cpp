/*
 * Gives each login-item status a fixed text; the background approval code matches replies against
 * these texts, so changing one changes which replies it understands.
 */
#include "Platform/LoginItems/LoginItemStatus.h"

namespace halvex {

std::string_view loginItemStatusName(LoginItemStatus status) {
    switch (status) {
        case LoginItemStatus::notRegistered:
            return "notRegistered";
        case LoginItemStatus::enabled:
            return "enabled";
        case LoginItemStatus::requiresApproval:
            return "requiresApproval";
        case LoginItemStatus::notFound:
            return "notFound";
    }
    return "notFound";
}

}  // namespace halvex
