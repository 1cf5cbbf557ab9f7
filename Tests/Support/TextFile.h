#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace halvex::test {

/// The whole content of the file at `path`; empty when it cannot be read.
inline std::string readText(const std::string& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace halvex::test
