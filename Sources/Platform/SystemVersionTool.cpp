/*
 * Runs the version tool as a child process with capped output and time, and returns what it
 * printed.
 */
#include "Platform/SystemVersionTool.h"

#include "Platform/RootPrefix.h"
#include "Platform/Subprocess.h"
#include "Platform/Trimmed.h"

namespace halvex {

std::optional<std::string> SystemVersionTool::productVersion() {
    Subprocess::Options options;
    options.captureOutput = true;
    options.outputLimit = 256;
    options.timeLimit = timeLimit;
    const auto result =
        Subprocess::run(RootPrefix::resolve("/usr/bin/sw_vers"), {"-productVersion"}, options);
    if (!result.succeeded()) return std::nullopt;
    // Trimming drops the trailing newline; blank output gives an empty string, not nullopt.
    return std::string(trimmed(result.output));
}

}  // namespace halvex
