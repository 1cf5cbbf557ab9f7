#pragma once

#include <string>

namespace halvex {

/// Packs an application bundle folder into a zip archive with the folder at its top
/// level, as the update service offers builds. Throws std::runtime_error.
void packBundle(const std::string& bundle, const std::string& archive);

}  // namespace halvex
