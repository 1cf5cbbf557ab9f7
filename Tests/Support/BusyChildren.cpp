#include "Support/BusyChildren.h"

#include <filesystem>

namespace halvex::test {

BusyChildren::BusyChildren(int count) {
    for (int index = 0; index < count; ++index) {
        const std::string name = "hx-busy-" + std::to_string(index);
        const std::string program = folder_.file(name);
        std::filesystem::copy_file(SpawnedProcess::findProgram("sha256sum"), program);
        SpawnedProcess::Options options;
        options.newSession = true;
        children_.emplace_back("nice", std::vector<std::string>{"nice", "-n", "19", program, "/dev/zero"},
                               options);
        pids.push_back(children_.back().pid());
    }
}

}  // namespace halvex::test
