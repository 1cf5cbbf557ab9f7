#pragma once

#include <optional>
#include <string>

namespace halvex {

/// Where the running application bundle lives.
class AppLocation {
public:
    enum class Kind { applications, translocated, diskImage, folder };

    /// The location of the running bundle (the main bundle's path).
    static AppLocation current();
    /// The location of a bundle at `bundlePath` for a user whose home folder is `home`:
    /// the Applications folder is "/Applications/", the one under the root prefix or the
    /// user's own; mounted media ("/Volumes/", "/media/", "/run/media/") count as a disk image.
    static AppLocation of(const std::string& bundlePath, const std::optional<std::string>& home);

    /// "/Applications" under the root prefix, where the move puts the application.
    static std::string applicationsFolder();
    /// "Halvex.app" in that folder.
    static std::string destination();
    /// A development build is never offered the move: its path holds "/dist/" or
    /// "/.build/", or HX_SKIP_MOVE is "1".
    static bool isDevelopmentBuild();
    static bool isDevelopmentBuild(const std::string& bundlePath, const std::optional<std::string>& skipMove);

    Kind kind() const { return kind_; }
    /// The folder that holds the bundle, for `folder`; empty otherwise.
    const std::string& folderPath() const { return folder_; }
    /// The words of the installation report ("Applications folder", ... or the folder).
    std::string reportText() const;

    bool operator==(const AppLocation&) const = default;

private:
    AppLocation(Kind kind, std::string folder) : kind_(kind), folder_(std::move(folder)) {}

    Kind kind_;
    std::string folder_;
};

}  // namespace halvex
