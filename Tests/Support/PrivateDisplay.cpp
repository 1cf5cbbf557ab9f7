#include "Support/PrivateDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "Platform/UniqueFd.h"

namespace halvex::test {
namespace {

/// Long enough that only a server that hangs, never a loaded machine, runs it out.
constexpr auto startLimit = std::chrono::seconds(60);

/// The line the server writes to `fd` once it serves: the number of its display; empty
/// when it closes the pipe (it ended) or takes longer than `startLimit`.
std::string displayNumber(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    std::string number;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return {};
        char c = 0;
        if (::read(fd, &c, 1) != 1) return {};
        if (c == '\n') return number;
        number.push_back(c);
    }
}

}  // namespace

PrivateDisplay::PrivateDisplay() {
    try {
        SpawnedProcess::findProgram("Xvfb");
    } catch (const std::runtime_error&) {
        missing_ = "no Xvfb to run here (scripts/deps.sh installs it)";
        return;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the X server's display number");
    UniqueFd reading(ends[0]);
    UniqueFd writing(ends[1]);
    errors_.emplace();
    SpawnedProcess::Options options;
    options.output = writing.get();
    options.errors = errors_->fd();
    // The server picks a free display and writes its number once it serves. Without
    // -noreset it resets whenever its last client leaves, and a reset drops every connection
    // still being set up: a client that connects just as another leaves (the tray, as the
    // test's check that the tray is up disconnects; the application, after a test's own
    // client) is refused the display. A loaded machine widens that moment, as each reset
    // also compiles the keymap again.
    server_.emplace(
        "Xvfb", std::vector<std::string>{"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-noreset"}, options);
    writing.reset();
    const std::string number = displayNumber(reading.get());
    if (!number.empty()) {
        name_ = ":" + number;
    } else if (!server_->waitUntilExited(5)) {  // a server that closed the pipe is ending
        startFailure_ =
            "Xvfb did not say which display it took within " + std::to_string(startLimit.count()) + " s";
    }
}

std::string PrivateDisplay::failure() const {
    if (!server_) return {};
    if (const auto ending = server_->ending()) return errors_->saying("Xvfb " + *ending);
    return startFailure_.empty() ? std::string() : errors_->saying(startFailure_);
}

}  // namespace halvex::test
