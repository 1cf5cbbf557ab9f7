#include "Halvex/HelperSetup/AppLocation.h"

#include <filesystem>

#include "Platform/Bundle/MainBundle.h"
#include "Platform/HomeFolder.h"

namespace halvex {

AppLocation AppLocation::current() {
    return of(MainBundle::path(), homeFolder());
}

AppLocation AppLocation::of(const std::string& path, const std::optional<std::string>& home) {
    if (path.find("/AppTranslocation/") != std::string::npos) return AppLocation(Kind::translocated, {});
    if (path.starts_with("/Volumes/")) return AppLocation(Kind::diskImage, {});
    if (path.starts_with("/Applications/")) return AppLocation(Kind::applications, {});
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
