/*
 * Translates the words of the "approval" and "admin-prompt" commands into requests for the launch
 * operations. It sends nothing and checks no rights; the handlers do that. A caller has to test
 * the optional first and then for a null value, as neither of those carries a request.
 */
#include "Machine/LaunchCommands.h"

#include "Platform/LoginItems/LoginItemStatus.h"
#include "Platform/Simulated/MachineWire.h"

namespace halvex {
namespace {

// These are the words typed on the command line; the request carries the name from
// loginItemStatusName instead.
std::optional<LoginItemStatus> approvalWord(const std::string& word) {
    if (word == "enabled") return LoginItemStatus::enabled;
    if (word == "requires") return LoginItemStatus::requiresApproval;
    if (word == "not-registered") return LoginItemStatus::notRegistered;
    if (word == "not-found") return LoginItemStatus::notFound;
    return std::nullopt;
}

}  // namespace

std::optional<nlohmann::json> launchCommandRequest(const std::vector<std::string>& args) {
    namespace op = machinewire::op;
    if (args.empty()) return std::nullopt;
    if (args[0] == "approval") {
        // With no second word the status stays empty, so a bare "approval" fails the same test as
        // an unknown word.
        const auto status = args.size() >= 2 ? approvalWord(args[1]) : std::nullopt;
        if (!status || args.size() > 3) return nlohmann::json();
        return nlohmann::json{{"op", op::approvalSet},
                              {"label", args.size() == 3 ? args[2] : "com.halvex.helper"},
                              {"status", loginItemStatusName(*status)}};
    }
    if (args[0] == "admin-prompt") {
        // The typed word is "accept-next", but the request says "accept", which is the word
        // answerNamed knows.
        if (args.size() == 2 && args[1] == "accept-next")
            return nlohmann::json{{"op", op::adminPromptAnswer}, {"answer", "accept"}};
        if (args.size() == 2 && args[1] == "cancel")
            return nlohmann::json{{"op", op::adminPromptAnswer}, {"answer", "cancel"}};
        // The text has to arrive as a single argument, so in a shell a message of several words
        // needs quotes.
        if (args.size() == 3 && args[1] == "fail") {
            return nlohmann::json{{"op", op::adminPromptAnswer}, {"answer", "fail"}, {"text", args[2]}};
        }
        return nlohmann::json();
    }
    return std::nullopt;
}

}  // namespace halvex
