// The system's version tool, played by the simulated laptop: "sw_vers -productVersion"
// prints the version the laptop runs; without options it prints it with its title.
#include <iostream>
#include <string>

#include "Platform/Simulated/MachineWire.h"
#include "Platform/Simulated/SharedMachineControl.h"

int main(int argc, char** argv) {
    const std::string option = argc > 1 ? argv[1] : "";
    if (argc > 2 || (argc == 2 && option != "-productVersion")) {
        std::cerr << "usage: sw_vers [-productVersion]\n";
        return 1;
    }
    const auto reply = halvex::SharedMachineControl::requestOk({{"op", halvex::machinewire::op::osVersion}});
    const auto version = reply ? reply->find("version") : nlohmann::json::const_iterator();
    if (!reply || version == reply->end() || !version->is_string()) {
        std::cerr << "sw_vers: the system does not answer\n";
        return 1;
    }
    std::cout << (argc == 2 ? "" : "ProductVersion:\t") << version->get<std::string>() << "\n";
    return 0;
}
