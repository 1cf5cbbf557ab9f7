// launchctl on the simulated laptop: bootstrap, bootout and print of system jobs.
#include <iostream>
#include <string>
#include <vector>

#include "Platform/Simulated/MachineControl.h"
#include "Platform/Simulated/MachineWire.h"

namespace {

// Its length also tells where the label starts.
constexpr std::string_view domainPrefix = "system/";

int usage() {
    std::cerr << "usage: launchctl bootstrap system PLIST | bootout system/LABEL | print system/LABEL\n";
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    namespace op = halvex::machinewire::op;
    const std::vector<std::string> args(argv + 1, argv + argc);
    nlohmann::json request;
    // Exit status for a request the laptop refuses; each command sets its own below. A missing
    // laptop or a lost connection gives 1 instead.
    int failureStatus = 1;
    if (args.size() == 3 && args[0] == "bootstrap" && args[1] == "system") {
        request = {{"op", op::launchdBootstrap}, {"path", args[2]}};
        failureStatus = 5;
    } else if (args.size() == 2 && (args[0] == "bootout" || args[0] == "print") &&
               args[1].starts_with(domainPrefix) && args[1].size() > domainPrefix.size()) {
        // "system/com.example.job" becomes "com.example.job".
        const std::string label = args[1].substr(domainPrefix.size());
        request = {{"op", args[0] == "bootout" ? op::launchdBootout : op::launchdPrint}, {"label", label}};
        failureStatus = args[0] == "bootout" ? 3 : 113;
    } else {
        return usage();
    }
    // Opened only after the arguments are accepted, so a usage error needs no running laptop.
    auto link = halvex::MachineControl::open();
    if (!link) {
        std::cerr << "launchctl: no simulated laptop is running\n";
        return 1;
    }
    const auto reply = link->request(request);
    if (!reply) {
        std::cerr << "launchctl: the simulated laptop closed the connection\n";
        return 1;
    }
    // A reply without "ok" counts as a refusal.
    if (!reply->value("ok", false)) {
        const auto error = reply->find("error");
        std::cerr << (error != reply->end() && error->is_string() ? error->get<std::string>()
                                                                  : "request refused")
                  << "\n";
        return failureStatus;
    }
    // The description is optional and printed exactly as received, with no newline added; without
    // one the command succeeds silently.
    if (const auto description = reply->find("description");
        description != reply->end() && description->is_string()) {
        std::cout << description->get<std::string>();
    }
    return 0;
}
