#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Platform/Subprocess.h"

namespace halvex {

/// The desktop's animation switch (GNOME's "enable-animations"), which stands for the
/// system's reduce-motion setting: animations off means reduce motion.
class DesktopAnimations {
public:
    /// Runs a program and waits for it (Subprocess::run unless a test gives another).
    using Runner = std::function<SubprocessResult(
        const std::string& path, const std::vector<std::string>& args, const Subprocess::Options& options)>;

    /// Reads the switch once through `gsettings` (found on PATH), which may wait on the
    /// desktop's settings store for up to `timeLimit` seconds: call it off the main thread.
    /// None when it cannot be read (no tool, no schema, no answer in time, an answer that
    /// is neither "true" nor "false").
    static std::optional<bool> enabled(const Runner& runner = {});
    /// Reduce motion: true only when the desktop says animations are off.
    static bool reduceMotion(const Runner& runner = {});
    /// The switch from gsettings' answer ("true\n" or "false\n"); none for anything else.
    static std::optional<bool> parse(const std::string& answer);

    static constexpr const char* tool = "gsettings";
    /// It answers in milliseconds; a store that holds it longer is not waited for.
    static constexpr double timeLimit = 10;
};

}  // namespace halvex
