/*
 * Classifies where the application bundle lies by comparing its path as text, without looking at
 * the disk. The running bundle's path and the user's home folder feed the same function that takes
 * them as arguments. The first matching rule wins, and a path that matches none is reported by its
 * parent folder.
 */
#include "Halvex/HelperSetup/AppLocation.h"

#include <cstdlib>
#include <filesystem>

#include "Platform/Bundle/MainBundle.h"
#include "Platform/HomeFolder.h"
#include "Platform/RootPrefix.h"

namespace halvex {

AppLocation AppLocation::current() {
    return of(MainBundle::path(), homeFolder());
}

std::string AppLocation::applicationsFolder() {
    return RootPrefix::resolve("/Applications");
}

std::string AppLocation::destination() {
    return applicationsFolder() + "/Halvex.app";
}

bool AppLocation::isDevelopmentBuild() {
    const char* skip = std::getenv("HX_SKIP_MOVE");
    return isDevelopmentBuild(MainBundle::path(), skip ? std::optional<std::string>(skip) : std::nullopt);
}

bool AppLocation::isDevelopmentBuild(const std::string& bundlePath,
                                     const std::optional<std::string>& skipMove) {
    if (bundlePath.find("/dist/") != std::string::npos || bundlePath.find("/.build/") != std::string::npos)
        return true;
    // An absent variable compares unequal to "1", so it needs no check of its own.
    return skipMove == "1";
}

AppLocation AppLocation::of(const std::string& path, const std::optional<std::string>& home) {
    // Tested first, so a path with this part counts as translocated even under a mount folder or
    // an Applications folder.
    if (path.find("/AppTranslocation/") != std::string::npos) return AppLocation(Kind::translocated, {});
    // Removable media mount under these on Linux, as disk images do under /Volumes.
    for (const char* mounts : {"/Volumes/", "/media/", "/run/media/"}) {
        if (path.starts_with(mounts)) return AppLocation(Kind::diskImage, {});
    }
    // The closing slash keeps a folder such as "/Applications Old/" from matching.
    if (path.starts_with("/Applications/") || path.starts_with(applicationsFolder() + "/"))
        return AppLocation(Kind::applications, {});
    // An empty home would leave the relative "Applications/", so it is skipped like an absent one.
    if (home && !home->empty()) {
        const std::string own = (std::filesystem::path(*home) / "Applications").string() + "/";
        if (path.starts_with(own)) return AppLocation(Kind::applications, {});
    }
    return AppLocation(Kind::folder, std::filesystem::path(path).parent_path().string());
}

std::string AppLocation::reportText() const {
    switch (kind_) {
        case Kind::applications:
            return "Applications folder";
        case Kind::translocated:
            return "App Translocation (opened straight from a download)";
        case Kind::diskImage:
            return "disk image";
        case Kind::folder:
            return folder_;
    }
    return folder_;
}

}  // namespace halvex
