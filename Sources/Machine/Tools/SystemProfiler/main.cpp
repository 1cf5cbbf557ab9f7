/*
 * Runs SystemProfilerCommand on the standard streams and returns its exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "Machine/SystemProfilerCommand.h"

int main(int argc, char** argv) {
    halvex::SystemProfilerCommand command(std::cout, std::cerr);
    return command.run(std::vector<std::string>(argv + 1, argv + argc));
}
