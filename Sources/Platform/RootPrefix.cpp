#include "Platform/RootPrefix.h"

#include <cstdlib>
#include <mutex>

namespace halvex {
namespace {

std::mutex gPrefixMutex;

std::string normalised(std::string value) {
    while (!value.empty() && value.back() == '/') value.pop_back();
    return value;
}

std::string& storage() {
    // Never destroyed: a worker thread still resolving a path while the process exits
    // must not read a string that the exit has already freed.
    static std::string* const value = new std::string([] {
        const char* env = std::getenv("HALVEX_ROOT");
        return normalised(env != nullptr ? std::string(env) : std::string());
    }());
    return *value;
}

}  // namespace

std::string RootPrefix::prefix() {
    std::lock_guard lock(gPrefixMutex);
    return storage();
}

std::string RootPrefix::resolve(std::string_view absolutePath) {
    std::lock_guard lock(gPrefixMutex);
    return storage() + std::string(absolutePath);
}

void RootPrefix::overrideForProcess(std::string prefix) {
    std::lock_guard lock(gPrefixMutex);
    storage() = normalised(std::move(prefix));
}

}  // namespace halvex
