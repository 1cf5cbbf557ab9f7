/*
 * Finds the single application bundle in an unpacked archive and checks it before its path is
 * handed out. The checks run from the folder's shape through the information file and the
 * executable to the build number. Each mismatch ends in the same `notHalvex` error, so a caller
 * that gets a path knows they all passed.
 */
#include "Halvex/Updater/UpdateBundle.h"

#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "Halvex/Updater/HalvexAppVersion.h"
#include "Halvex/Updater/UpdateError.h"
#include "Platform/Bundle/MainBundle.h"
#include "Platform/RegularFile.h"

namespace halvex {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void notHalvex() {
    throw UpdateError(UpdateError::notHalvex);
}

std::optional<std::string> stringValue(const nlohmann::json& info, const char* key) {
    const auto found = info.find(key);
    if (found == info.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// lstat doesn't follow a link at the path's end, so a symlink to an executable is refused.
bool isExecutableFile(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR);
}

}  // namespace

std::string UpdateBundle::find(const std::string& unpackFolder, const Expected& expected) {
    std::optional<fs::path> bundle;
    for (const auto& entry : fs::directory_iterator(unpackFolder)) {
        if (entry.path().extension() != ".app") continue;
        // A second ".app" fails the search instead of being skipped. is_directory follows links,
        // hence the separate symlink test.
        if (bundle || !entry.is_directory() || entry.is_symlink()) notHalvex();
        bundle = entry.path();
    }
    if (!bundle) notHalvex();
    const fs::path contents = *bundle / "Contents";
    std::string text;
    if (RegularFile::read((contents / "Info.json").string(), text, {.limit = MainBundle::largestInfoFile}) !=
        RegularFile::Result::read) {
        notHalvex();
    }
    const auto info = nlohmann::json::parse(text, nullptr, false);
    if (info.is_discarded() || !info.is_object()) notHalvex();
    if (stringValue(info, MainBundle::identifierKey) != expected.identifier) notHalvex();
    if (!isExecutableFile(contents / "MacOS/Halvex")) notHalvex();
    const auto build = HalvexAppVersion::parseBuild(stringValue(info, MainBundle::buildKey));
    // With 41 running and 42 offered only 42 passes; a missing or malformed build reads as 0.
    if (build != expected.offeredBuild || build <= expected.runningBuild) notHalvex();
    return bundle->string();
}

}  // namespace halvex
