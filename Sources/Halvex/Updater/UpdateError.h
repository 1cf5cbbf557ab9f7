#pragma once

#include <stdexcept>
#include <string>

namespace halvex {

/// A failure of the install pipeline; its text is what the user sees.
class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const std::string& message) : std::runtime_error(message) {}

    static constexpr char downloadFailed[] = "The download failed.";
    static constexpr char incomplete[] = "The download is incomplete.";
    static constexpr char corrupted[] = "The download is corrupted.";
    static constexpr char cannotVerify[] = "This build can't verify updates.";
    static constexpr char notSigned[] = "The update isn't signed by Halvex, so it wasn't installed.";
    static constexpr char notHalvex[] = "The update archive doesn't contain Halvex.";
    static constexpr char folderNotWritable[] =
        "Halvex can't replace itself in this folder. Drag the new version into Applications.";
    static constexpr char replacementRefused[] =
        "macOS didn't allow Halvex to replace itself. Drag the new version from Finder into your "
        "Applications "
        "folder.";

    /// A tool that ended with a non-zero status: "<tool> failed (<status>).".
    static UpdateError toolFailed(const std::string& tool, int status) {
        return UpdateError(tool + " failed (" + std::to_string(status) + ").");
    }
};

}  // namespace halvex
