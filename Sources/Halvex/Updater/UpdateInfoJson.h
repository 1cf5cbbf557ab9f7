#pragma once

#include <optional>
#include <string_view>

#include "Halvex/Model/UpdateInfo.h"

namespace halvex {

/// The update service's description of a build, read strictly: every required key
/// present with its type, "url" a valid address, optional keys absent, null or of
/// their type; other keys are ignored. None for anything else.
std::optional<UpdateInfo> decodeUpdateInfo(std::string_view json);

}  // namespace halvex
