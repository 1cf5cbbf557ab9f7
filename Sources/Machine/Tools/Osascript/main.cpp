// osascript on the simulated laptop: only the administrator prompt that runs a shell
// script, "-e SCRIPT PATH PROMPT", or one shell command given as the argument of
// "-e 'on run argv' -e 'do shell script (item 1 of argv) with administrator
// privileges' -e 'end run' COMMAND". The laptop answers the prompt as root has told it to.
#include <stdlib.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "Platform/Base64.h"
#include "Platform/Simulated/MachineControl.h"
#include "Platform/Simulated/MachineWire.h"

namespace {

/// The command form: the command goes to the laptop's prompt as a script file of its own.
bool isCommandForm(const std::vector<std::string>& args) {
    return args.size() == 7 && args[0] == "-e" && args[1] == "on run argv" && args[2] == "-e" &&
           args[3] == "do shell script (item 1 of argv) with administrator privileges" && args[4] == "-e" &&
           args[5] == "end run";
}

/// Writes `command` to a new private file; empty on failure.
std::string commandScript(const std::string& command) {
    char path[] = "/tmp/halvex-osascript-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return {};
    const std::string text = command + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written) {
        ::unlink(path);
        return {};
    }
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string temporary;
    if (isCommandForm(args)) {
        temporary = commandScript(args[6]);
        if (temporary.empty()) {
            std::cerr << "execution error: cannot hand the command to the prompt. (-1)\n";
            return 1;
        }
        args = {"-e", "quoted form of (item 1 of argv) with administrator privileges", temporary,
                "Halvex wants to make changes."};
    }
    struct Remove {
        std::string path;
        ~Remove() {
            if (!path.empty()) ::unlink(path.c_str());
        }
    } remove{temporary};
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
