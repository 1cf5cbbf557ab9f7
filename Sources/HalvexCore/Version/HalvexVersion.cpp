/*
 * Defines the version texts here, so changing them leaves the header untouched.
 */
#include "HalvexCore/Version/HalvexVersion.h"

namespace halvex {

const std::string_view HalvexVersion::string = "1.3.8";
const std::string_view HalvexVersion::build = "17";

}  // namespace halvex
