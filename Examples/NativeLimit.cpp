// Reads or changes the system's native charge limit through the product's client, as
// the process that runs it (root or not). Needs a running simulated laptop.
//
//   example-NativeLimit status | set PERCENT | enable | disable
//
// Prints one line; a refused change prints "error: " and the platform's text, exit 1.

#include <functional>
#include <iostream>
#include <string>
#include <string_view>

#include "HalvexCore/MCL/MCLClient.h"
#include "Platform/ParseNumber.h"

namespace {

int usage() {
    std::cerr << "usage: example-NativeLimit status | set PERCENT | enable | disable\n";
    return 2;
}

int change(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const halvex::MCLError& error) {
        std::cout << "error: " << error.message() << "\n";
        return 1;
    }
    std::cout << "ok\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using halvex::MCLClient;
    const std::string_view command = argc >= 2 ? argv[1] : "";
    if (command == "status" && argc == 2) {
        const auto status = MCLClient::status();
        std::cout << "supported " << (status.supported ? "true" : "false") << ", enabled "
                  << (status.enabled ? "true" : "false") << ", limit "
                  << (status.appliedLimit ? std::to_string(*status.appliedLimit) : "none") << ", error "
                  << status.error.value_or("none") << "\n";
        return 0;
    }
    if (command == "set" && argc == 3) {
        const auto percent = halvex::parseNumber<int>(argv[2]);
        if (!percent) return usage();
        return change([percent = *percent] { MCLClient::setLimit(percent); });
    }
    if (command == "enable" && argc == 2) return change(&MCLClient::enable);
    if (command == "disable" && argc == 2) return change(&MCLClient::disable);
    return usage();
}
