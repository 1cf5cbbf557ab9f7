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
    /// The location of a bundle at `bundlePath` for a user whose home folder is `home`.
    static AppLocation of(const std::string& bundlePath, const std::optional<std::string>& home);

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
