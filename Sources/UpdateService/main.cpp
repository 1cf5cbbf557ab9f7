#include <csignal>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "UpdateService/UpdateService.h"

int main(int argc, char** argv) {
    try {
        const auto options =
            halvex::UpdateServiceOptions::parse(std::vector<std::string>(argv + 1, argv + argc));
        halvex::UpdateService service(options);
        if (!options.portFile.empty()) {
            // Written whole under another name first, so a reader never sees half a number.
            const std::string temporary = options.portFile + ".new";
            std::ofstream(temporary) << service.port() << "\n";
            std::rename(temporary.c_str(), options.portFile.c_str());
        }
        std::cout << "serving https://127.0.0.1:" << service.port() << std::endl;
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGTERM);
        sigaddset(&stopSignals, SIGINT);
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
        std::thread waiter([&] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            service.stop();
        });
        service.run();
        // A server that ended on its own still lets the waiter go.
        pthread_kill(waiter.native_handle(), SIGTERM);
        waiter.join();
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "halvex-update-service: " << error.what() << "\n";
        return 2;
    }
}
