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
    Subprocess::Options options;
    options.captureOutput = true;
    options.outputLimit = 4096;
    const std::vector<std::string> arguments{"get", "org.gnome.desktop.interface", "enable-animations"};
    const SubprocessResult result =
        runner ? runner(tool, arguments, options) : Subprocess::run(tool, arguments, options);
    if (!result.succeeded()) return std::nullopt;
    return parse(result.output);
}

bool DesktopAnimations::reduceMotion(const Runner& runner) {
    return enabled(runner) == false;
}

}  // namespace halvex
