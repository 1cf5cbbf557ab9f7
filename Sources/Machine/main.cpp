/*
 * Hands the arguments, without the program name, to MachineCommandLine and returns its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "Machine/MachineCommandLine.h"

int main(int argc, char** argv) {
    halvex::MachineCommandLine commandLine(std::cout, std::cerr);
    return commandLine.run(std::vector<std::string>(argv + 1, argv + argc));
}
