// Drives the hardware controller by hand: detection, the daemon's health, the applied
// limit, the key report and the charge-control operations. Needs a running simulated
// laptop; operations that write need the daemon.
//
//   example-ChargeControl report | apply PERCENT | pause PERCENT | clear | allow on|off | cut on|off
//
// Prints the detection and the applied limit; a failed operation prints "error: " and
// its text, exit 1.

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>

#include "HalvexCore/Hardware/HardwareController.h"
#include "Platform/ParseNumber.h"

namespace {

using halvex::HardwareController;
using halvex::parseNumber;

int usage() {
    std::cerr
        << "usage: example-ChargeControl report | apply PERCENT | pause PERCENT | clear | allow on|off | "
           "cut on|off\n";
    return 2;
}

std::optional<bool> onOff(std::string_view text) {
    if (text == "on") return true;
    if (text == "off") return false;
    return std::nullopt;
}

void describe(HardwareController& controller) {
    const auto detection = controller.detection();
    const auto applied = controller.currentAppliedLimit();
    std::cout << "backend " << halvex::displayName(detection.backend) << "\n"
              << "helper " << detection.lastHelperProbe.summary()
              << (detection.helperAvailable ? " (available)" : " (unavailable)") << "\n"
              << "applied limit " << (applied ? std::to_string(*applied) : "none") << "\n";
}

void report(const HardwareController& controller) {
    for (const auto& row : controller.keyReport()) {
        std::printf("%-4s %-5s %-4s %2u  %-20s %s\n", row.key.c_str(), row.exists ? "yes" : "no",
                    row.type.c_str(), row.size, row.value.c_str(), row.error.value_or("").c_str());
    }
}

int run(HardwareController& controller, const std::function<void()>& operation) {
    try {
        operation();
    } catch (const std::exception& error) {
        std::cout << "error: " << error.what() << "\n";
        return 1;
    }
    describe(controller);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc >= 2 ? argv[1] : "";
    const std::string_view argument = argc >= 3 ? argv[2] : "";
    const bool unary = argc == 2;
    const bool binary = argc == 3;

    HardwareController controller(halvex::SMCConnection::open());
    if (command == "report" && unary) {
        describe(controller);
        report(controller);
        return 0;
    }
    if (command == "clear" && unary) return run(controller, [&] { controller.clearLimit(); });
    if ((command == "apply" || command == "pause") && binary) {
        const auto percent = parseNumber<int>(argument);
        if (!percent) return usage();
        if (command == "apply") return run(controller, [&] { controller.applyLimit(*percent, 0); });
        return run(controller, [&] { controller.pauseCharging(*percent); });
    }
    if ((command == "allow" || command == "cut") && binary) {
        const auto flag = onOff(argument);
        if (!flag) return usage();
        if (command == "allow") return run(controller, [&] { controller.setChargingAllowed(*flag, 0); });
        return run(controller, [&] { controller.setAdapterCut(*flag); });
    }
    return usage();
}
