#include "Support/PrivateDisplay.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace halvex::test {

PrivateDisplay::PrivateDisplay() {
    try {
        SpawnedProcess::findProgram("Xvfb");
    } catch (const std::runtime_error&) {
        return;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    SpawnedProcess::Options options;
    options.output = ends[1];
    // The server picks a free display and writes its number.
    server_.emplace("Xvfb", std::vector<std::string>{"Xvfb", "-displayfd", "1", "-nolisten", "tcp"}, options);
    ::close(ends[1]);
    std::string number;
    char c = 0;
    while (::read(ends[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    ::close(ends[0]);
    if (!number.empty()) name_ = ":" + number;
}

}  // namespace halvex::test
