#include "HalvexCore/SMC/SMCError.h"

#include "SMCCore/smc.h"

namespace halvex {

SMCError SMCError::failure(std::int32_t status) {
    // Copied at once: a formatted text lives in a buffer that the next code reuses.
    return SMCError(Kind::failure, status, HXSMC_ErrorString(status));
}

SMCError SMCError::invalidData(std::string message) {
    return SMCError(Kind::invalidData, 0, std::move(message));
}

SMCError SMCError::openFailed() {
    return SMCError(Kind::openFailed, 0, "Could not open the AppleSMC service");
}

bool SMCError::operator==(const SMCError& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
        case Kind::failure:
            return status_ == other.status_;
        case Kind::invalidData:
            return description_ == other.description_;
        case Kind::openFailed:
            return true;
    }
    return false;
}

}  // namespace halvex
