/*
 * Works out the data folder from the environment anew at each call; the last fallback is relative,
 * so it follows the working directory.
 */
#include "Platform/ApplicationSupport.h"

#include <cstdlib>

#include "Platform/HomeFolder.h"

namespace halvex {

std::string ApplicationSupport::folder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        return std::string(data) + "/halvex";
    }
    if (const auto home = homeFolder()) return *home + "/.local/share/halvex";
    return "halvex";
}

std::string ApplicationSupport::file(const std::string& name) {
    return folder() + "/" + name;
}

}  // namespace halvex
