/*
 * Runs PmsetCommand with the caller's effective user id and returns its result as exit status.
 */
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "Machine/PmsetCommand.h"

int main(int argc, char** argv) {
    halvex::PmsetCommand command(std::cout, std::cerr, ::geteuid());
    return command.run(std::vector<std::string>(argv + 1, argv + argc));
}
