/*
 * Turns a probe's outcome into one line of text. Only the connected kind reads status_ and only
 * the failed kind reads text_, so status_ must be set whenever the kind is connected.
 */
#include "HalvexCore/HelperProtocol/HelperProbe.h"

namespace halvex {

std::string HelperProbe::summary() const {
    switch (kind_) {
        case Kind::connected:
            // Version "1.2" with protocol 3 gives "connected (v1.2, protocol 3)".
            return "connected (v" + status_->version + ", protocol " +
                   std::to_string(status_->effectiveProtocolVersion()) + ")";
        case Kind::failed:
            return "failed: " + text_;
        case Kind::missingSocket:
            return "no socket";
        case Kind::notRunning:
            return "socket present, not listening";
        case Kind::permissionDenied:
            return "permission denied on socket";
        case Kind::timeout:
            return "timed out";
    }
    return {};
}

}  // namespace halvex
