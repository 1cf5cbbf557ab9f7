/*
 * Builds the user's text once, when the error is constructed, so that what() can hand out a
 * pointer into a stored string without building anything.
 */
#include "HalvexCore/HelperProtocol/HelperError.h"

namespace halvex {
namespace {

std::string textOf(HelperError::Kind kind, const std::string& detail) {
    switch (kind) {
        case HelperError::Kind::connection:
            return "Helper connection failed: " + detail;
        case HelperError::Kind::invalidResponse:
            return "Invalid helper response: " + detail;
        case HelperError::Kind::remote:
            // The daemon's message stands alone, without a prefix.
            return detail;
        case HelperError::Kind::notInstalled:
            return "Helper is not installed";
        case HelperError::Kind::notRunning:
            return "Helper is installed but not running";
        case HelperError::Kind::permissionDenied:
            return "Helper is running but refused this user's connection";
        case HelperError::Kind::timeout:
            return "Helper did not respond in time";
    }
    return detail;
}

}  // namespace

// Members are initialised in declaration order, text_ last. textOf must read the member detail_,
// because the parameter has been moved from by then.
HelperError::HelperError(Kind kind, std::string detail)
    : kind_(kind), detail_(std::move(detail)), text_(textOf(kind_, detail_)) {}

}  // namespace halvex
