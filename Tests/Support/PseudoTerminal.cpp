#include "Support/PseudoTerminal.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace halvex::test {

PseudoTerminal::PseudoTerminal() {
    if (::openpty(&controller_, &terminal_, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    }
    // Children open the device by name; they must not inherit these descriptors.
    ::fcntl(controller_, F_SETFD, FD_CLOEXEC);
    ::fcntl(terminal_, F_SETFD, FD_CLOEXEC);
    const char* name = ::ttyname(terminal_);
    name_ = name != nullptr ? name : "";
}

PseudoTerminal::~PseudoTerminal() {
    ::close(terminal_);
    ::close(controller_);
}

}  // namespace halvex::test
