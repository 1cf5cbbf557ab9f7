#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "Support/CapturedOutput.h"
#include "Support/SpawnedProcess.h"

namespace halvex::test {

/// A private X server (Xvfb) for one test, when one can be started; it ends with the object.
class PrivateDisplay {
public:
    PrivateDisplay();
    /// The display's name (":N"); empty when no server could be started.
    const std::string& name() const { return name_; }
    /// Why there is no server to run here (Xvfb is not installed); empty when there is.
    const std::string& missing() const { return missing_; }
    /// Why the server that was started does not serve (it ended, or never said which display
    /// it took), with its own last words; empty while it serves or where it is missing.
    std::string failure() const;
    /// Waits until the server has ended; false after `timeout` seconds or without a server.
    bool waitUntilEnded(double timeout) const { return server_ && server_->waitUntilExited(timeout); }
    /// The server's process; -1 when none was started.
    pid_t pid() const { return server_ ? server_->pid() : -1; }

private:
    std::optional<CapturedOutput> errors_;
    std::optional<SpawnedProcess> server_;
    std::string name_;
    std::string missing_;
    std::string startFailure_;
};

}  // namespace halvex::test
