#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace halvex {

/// The command line's words for Background approval and the administrator prompt.
inline constexpr const char* launchCommandsUsage =
    "  approval enabled|requires|not-registered|not-found [LABEL]\n"
    "                                    switch a daemon job's Background approval (root only;\n"
    "                                    com.halvex.helper unless given)\n"
    "  admin-prompt accept-next|cancel|fail TEXT\n"
    "                                    answer the next administrator prompt: run its script as\n"
    "                                    root, cancel it (the default), or fail with TEXT (root only)\n";

/// The control request of an "approval" or "admin-prompt" command: absent when `args` is
/// not such a command, a null value when it is one with wrong arguments.
std::optional<nlohmann::json> launchCommandRequest(const std::vector<std::string>& args);

}  // namespace halvex
