/*
 * Locates the bundle of the running program and looks up resources and information strings in it.
 * Both lookups start from path(), which prefers the override and otherwise uses a location derived
 * from /proc/self/exe, so they follow a changed override at once.
 */
#include "Platform/Bundle/MainBundle.h"

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>

#include "Platform/RegularFile.h"

namespace halvex {
namespace {

// Guards `overridden`, which one thread may set while another asks for the path.
std::mutex overrideLock;
std::string overridden;

std::string programPath() {
    std::error_code error;
    const auto target = std::filesystem::read_symlink("/proc/self/exe", error);
    // An empty path on failure passes through bundleOfExecutable unchanged, so path() is then
    // empty too.
    return error ? std::string() : target.string();
}

}  // namespace

std::string MainBundle::bundleOfExecutable(const std::string& executablePath) {
    const std::filesystem::path program(executablePath);
    const auto folder = program.parent_path();
    // "/opt/X.app/Contents/MacOS/x" gives "/opt/X.app", while "/build/bin/x" gives "/build/bin".
    if (folder.filename() == "MacOS" && folder.parent_path().filename() == "Contents") {
        return folder.parent_path().parent_path().string();
    }
    return folder.string();
}

void MainBundle::overrideForProcess(std::string bundlePath) {
    std::lock_guard lock(overrideLock);
    overridden = std::move(bundlePath);
}

std::string MainBundle::path() {
    {
        std::lock_guard lock(overrideLock);
        if (!overridden.empty()) return overridden;
    }
    // Worked out once, on the first call without an override; later calls reuse it even after an
    // override has come and gone.
    static const std::string fromProgram = bundleOfExecutable(programPath());
    return fromProgram;
}

std::optional<std::string> MainBundle::resourcePath(const std::string& name, const std::string& extension) {
    // A name that could leave the resources folder is no resource.
    if (name.empty() || name.find('/') != std::string::npos || extension.find('/') != std::string::npos) {
        return std::nullopt;
    }
    const std::string file =
        path() + "/Contents/Resources/" + name + (extension.empty() ? "" : "." + extension);
    std::error_code error;
    // is_regular_file follows links, so a link to a regular file counts as a resource.
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    return file;
}

std::optional<std::string> MainBundle::infoValue(const std::string& key) {
    std::string text;
    if (RegularFile::read(path() + "/Contents/Info.json", text, {.limit = largestInfoFile}) !=
        RegularFile::Result::read) {
        return std::nullopt;
    }
    // With exceptions off, broken JSON yields a discarded value, which the is_object test turns
    // away along with arrays and plain values.
    const auto info = nlohmann::json::parse(text, nullptr, false);
    if (!info.is_object()) return std::nullopt;
    const auto found = info.find(key);
    if (found == info.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace halvex
