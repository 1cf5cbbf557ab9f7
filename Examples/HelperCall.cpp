// Sends one command to the running daemon through HelperClient and prints the outcome.
//   example-HelperCall ping | status | heartbeat | shutdown | native-clear
//   example-HelperCall smc-read KEY | smc-write KEY HEX | native-set PERCENT | led MODE
//   example-HelperCall adapter-cut on|off | sleep-disabled on|off | low-power on|off
#include <cstdio>
#include <string>
#include <vector>

#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "Platform/Hex.h"

namespace {

using namespace halvex;

// Returns 2, which run() hands on to main, so that a malformed command is told apart from a daemon
// error, which exits 1.
int usage() {
    std::fprintf(stderr,
                 "usage: example-HelperCall ping | status | heartbeat | shutdown | native-clear\n"
                 "       example-HelperCall smc-read KEY | smc-write KEY HEX | native-set PERCENT | led MODE\n"
                 "       example-HelperCall adapter-cut on|off | sleep-disabled on|off | low-power on|off\n");
    return 2;
}

// The casts make the integers match %lld whatever the width of their fields.
void printStatus(const HelperStatus& status) {
    std::printf("version %s, protocol %lld, pid %lld\n", status.version.c_str(),
                static_cast<long long>(status.effectiveProtocolVersion()), static_cast<long long>(status.pid));
    std::printf("adapter cut %s, sleep disabled %s, backend %s\n", status.adapterCut ? "yes" : "no",
                status.sleepDisabledByHelper ? "yes" : "no", status.backend.c_str());
    std::printf("native limit %s", status.nativeEnabled ? "on" : "off");
    // The percentage is added to the same line when there is one, giving "native limit on at 80%";
    // the newline therefore waits until afterwards.
    if (status.nativeLimit) std::printf(" at %lld%%", static_cast<long long>(*status.nativeLimit));
    std::printf("\n");
}

// Needs at least one argument, because args[0] is read at once; main checks that first. Returns 0
// after the command's call came back and 2 for bad usage, while a HelperError passes through to
// main.
int run(const std::vector<std::string>& args) {
    const HelperClient client;
    const std::string& command = args[0];
    // Checks the argument count as well as the word, which is why the branches that use it test
    // the command alone. It throws while the call's argument is being evaluated, so a bad word
    // sends nothing to the daemon.
    const auto onOff = [&args]() -> bool {
        if (args.size() != 2 || (args[1] != "on" && args[1] != "off")) throw std::invalid_argument("on|off");
        return args[1] == "on";
    };
    // A known command with the wrong number of arguments matches no branch here and ends in the
    // usage text.
    if (command == "ping" && args.size() == 1) {
        std::printf("%s\n", client.ping() ? "pong" : "no answer");
    } else if (command == "status" && args.size() == 1) {
        printStatus(client.status(2));
    } else if (command == "heartbeat" && args.size() == 1) {
        client.heartbeat();
    } else if (command == "shutdown" && args.size() == 1) {
        client.shutdown();
    } else if (command == "native-clear" && args.size() == 1) {
        client.nativeClear();
    } else if (command == "smc-read" && args.size() == 2) {
        std::printf("%s = %s\n", args[1].c_str(), hexText(client.smcRead(args[1], 4)).c_str());
    } else if (command == "smc-write" && args.size() == 3) {
        // The hex text is parsed before anything is sent, so malformed bytes never start a write.
        const auto bytes = parseHex(args[2]);
        if (!bytes) return usage();
        client.smcWrite(args[1], *bytes, 4);
    } else if (command == "native-set" && args.size() == 2) {
        client.nativeSet(std::atoll(args[1].c_str()));
    } else if (command == "led" && args.size() == 2) {
        client.setMagSafeLED(std::atoll(args[1].c_str()));
    } else if (command == "adapter-cut") {
        client.setAdapterCut(onOff());
    } else if (command == "sleep-disabled") {
        client.setSleepDisabled(onOff());
    } else if (command == "low-power") {
        client.setLowPowerMode(onOff());
    } else {
        return usage();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    try {
        // The program's own name is skipped, so args[0] is the command.
        const int status = run(std::vector<std::string>(argv + 1, argv + argc));
        if (status == 0) std::printf("%s: ok\n", argv[1]);
        return status;
    } catch (const HelperError& error) {
        // what() carries the reason, and the command's name in front matches the form of the ok
        // line.
        std::printf("%s: %s\n", argv[1], error.what());
        return 1;
    } catch (const std::invalid_argument&) {
        // Thrown by onOff for a missing or wrong word.
        return usage();
    }
}
