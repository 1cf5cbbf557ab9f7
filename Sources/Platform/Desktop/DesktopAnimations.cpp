/*
 * Runs gsettings with a time limit and reads its one-word answer. Each failure along the way, from
 * a missing tool to an unknown word, ends as an empty optional.
 */
#include "Platform/Desktop/DesktopAnimations.h"

#include "Platform/Trimmed.h"

namespace halvex {

std::optional<bool> DesktopAnimations::parse(const std::string& answer) {
    const std::string_view word = trimmed(answer);
    if (word == "true") return true;
    if (word == "false") return false;
    return std::nullopt;
}

std::optional<bool> DesktopAnimations::enabled(const Runner& runner) {
    const auto path = Subprocess::findInPath(tool);
    if (!path) return std::nullopt;
    Subprocess::Options options;
    options.captureOutput = true;
    options.outputLimit = 4096;
    options.timeLimit = timeLimit;
    const std::vector<std::string> arguments{"get", "org.gnome.desktop.interface", "enable-animations"};
    const SubprocessResult result =
        runner ? runner(*path, arguments, options) : Subprocess::run(*path, arguments, options);
    if (!result.succeeded()) return std::nullopt;
    return parse(result.output);
}

bool DesktopAnimations::reduceMotion(const Runner& runner) {
    // An empty optional does not equal false, so an unreadable switch gives false here, just as
    // enabled animations do.
    return enabled(runner) == false;
}

}  // namespace halvex
