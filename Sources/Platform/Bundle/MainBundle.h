#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace halvex {

/// The running application's bundle: "<Name>.app/Contents/MacOS/<program>" holds the
/// program, "Contents/Resources" its resources and "Contents/Info.json" its information
/// keys (a JSON object of strings).
class MainBundle {
public:
    /// Information keys.
    static constexpr const char* identifierKey = "CFBundleIdentifier";
    static constexpr const char* versionKey = "CFBundleShortVersionString";
    static constexpr const char* buildKey = "CFBundleVersion";
    static constexpr const char* updatePublicKeyKey = "HXUpdatePublicKey";
    /// The information file is read only when it is a regular file (not a link) of at most
    /// this many bytes: a few keys take a few hundred.
    static constexpr std::size_t largestInfoFile = 64 * 1024;

    /// The bundle's folder: three levels above the program when it runs from
    /// "Contents/MacOS", else the program's own folder (a program run from the build tree).
    static std::string path();
    /// The bundle's resource `name`.`extension` when it is a regular file.
    static std::optional<std::string> resourcePath(const std::string& name, const std::string& extension);
    /// A string value of the information file; absent when the file (see `largestInfoFile`),
    /// the key or a string is missing.
    static std::optional<std::string> infoValue(const std::string& key);

    /// Makes `bundlePath` the bundle of this process (tests); an empty text goes back
    /// to the program's location.
    static void overrideForProcess(std::string bundlePath);

    /// The bundle that holds the program at `executablePath` (see path()).
    static std::string bundleOfExecutable(const std::string& executablePath);
};

}  // namespace halvex
