/*
 * Serves a simulated machine on a socket under a temporary root for as long as the object lives.
 * The members build on each other in declaration order: the root redirects the platform prefix,
 * the clock drives the machine, and the server takes the machine and the socket path. The tools
 * are linked in before serving starts.
 */
#include "Support/SimulatedLaptop.h"

#include <sys/stat.h>

#include <filesystem>

#include "Platform/Simulated/MachineClient.h"

namespace halvex::test {

SimulatedLaptop::SimulatedLaptop(std::string_view model)
    : clock_(std::make_shared<ManualClock>()),
      machine_(clock_, model),
      server_(std::make_unique<MachineServer>(machine_, MachineClient::socketPath())) {
    // Other users reach the socket, as they reach the real one under /var/run.
    ::chmod(root_.path().c_str(), 0755);
    installSystemImage();
    server_->start();
}

SimulatedLaptop::~SimulatedLaptop() {
    // Serving ends while the machine and the root still exist.
    server_->stop();
}

void SimulatedLaptop::installSystemImage() {
    // The system files and tools that the platform layer looks for under the root prefix.
    const std::filesystem::path root = root_.path();
    // Links need their parent folders first, and creating one over an existing name would throw;
    // the root is new for each laptop, so none is there.
    std::filesystem::create_directories(root / "System/Library/PrivateFrameworks/PowerUI.framework");
    std::filesystem::create_directories(root / "usr/sbin");
    std::filesystem::create_directories(root / "usr/bin");
    std::filesystem::create_symlink(HALVEX_SYSTEM_PROFILER_PROGRAM, root / "usr/sbin/system_profiler");
    std::filesystem::create_symlink(HALVEX_PMSET_PROGRAM, root / "usr/bin/pmset");
    std::filesystem::create_symlink(HALVEX_SW_VERS_PROGRAM, root / "usr/bin/sw_vers");
    std::filesystem::create_directories(root / "bin");
    std::filesystem::create_symlink(HALVEX_LAUNCHCTL_PROGRAM, root / "bin/launchctl");
    std::filesystem::create_symlink(HALVEX_OSASCRIPT_PROGRAM, root / "usr/bin/osascript");
}

void SimulatedLaptop::stop() {
    server_->stop();
}

void SimulatedLaptop::start() {
    server_->start();
}

void SimulatedLaptop::setNativeLimitFault(std::optional<NativeLimitFault> fault) {
    machine_.withNativeLimit([&](NativeChargeLimit& limit, double) {
        limit.setFault(std::move(fault));
        return true;
    });
}

}  // namespace halvex::test
