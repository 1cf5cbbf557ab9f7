#include "HalvexCore/HelperProtocol/HelperIdentifier.h"

#include <uuid/uuid.h>

namespace halvex {

std::string HelperIdentifier::fresh() {
    uuid_t uuid;
    uuid_generate_random(uuid);
    char text[37];
    uuid_unparse_upper(uuid, text);
    return std::string(text, 36);
}

}  // namespace halvex
