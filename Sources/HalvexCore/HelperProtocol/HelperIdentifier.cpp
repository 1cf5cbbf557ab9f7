/*
 * Gives each protocol message a new random UUID as identifier.
 */
#include "HalvexCore/HelperProtocol/HelperIdentifier.h"

#include "Platform/Uuid.h"

namespace halvex {

std::string HelperIdentifier::fresh() {
    return Uuid::random().text();
}

}  // namespace halvex
