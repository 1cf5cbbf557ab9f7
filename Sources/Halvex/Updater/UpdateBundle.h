#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace halvex {

/// What an unpacked update must be: one bundle folder ("<name>.app") at the top of the
/// unpack folder, holding "Contents/Info.json" with the running application's identifier
/// and the offered build, and a regular executable "Contents/MacOS/Halvex".
struct UpdateBundle {
    struct Expected {
        std::optional<std::string> identifier;
        std::int64_t offeredBuild = 0;
        std::int64_t runningBuild = 0;
    };

    /// The new bundle's path; throws UpdateError "The update archive doesn't contain
    /// Halvex." for anything else, an older or the same build included (no rollback).
    static std::string find(const std::string& unpackFolder, const Expected& expected);
};

}  // namespace halvex
