// osascript on the simulated laptop: only the administrator prompt that runs a shell
// script, "-e SCRIPT PATH PROMPT". The laptop answers the prompt as root has told it to.
#include <iostream>
#include <string>
#include <vector>

#include "Platform/Base64.h"
#include "Platform/Simulated/MachineControl.h"
#include "Platform/Simulated/MachineWire.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() != 4 || args[0] != "-e" ||
        args[1].find("with administrator privileges") == std::string::npos ||
        args[1].find("quoted form of (item 1 of argv)") == std::string::npos) {
        std::cerr << "execution error: this osascript only runs the administrator prompt for a shell script. "
                     "(-2700)\n";
        return 1;
    }
    auto link = halvex::MachineControl::open();
    if (!link) {
        std::cerr << "execution error: no simulated laptop is running. (-1)\n";
        return 1;
    }
    // The script may take as long as it needs.
    link->waitWithoutTimeout();
    const auto reply = link->request(
        {{"op", halvex::machinewire::op::adminPromptRun}, {"script", args[2]}, {"prompt", args[3]}});
    if (!reply || !reply->value("ok", false)) {
        std::cerr << "execution error: the administrator prompt failed. (-1)\n";
        return 1;
    }
    const auto errorOutput = halvex::Base64::decode(reply->value("errorOutput", std::string()));
    if (errorOutput && !errorOutput->empty()) {
        std::cerr.write(reinterpret_cast<const char*>(errorOutput->data()),
                        static_cast<std::streamsize>(errorOutput->size()));
        std::cerr << "\n";
    }
    return reply->value("status", 1);
}
