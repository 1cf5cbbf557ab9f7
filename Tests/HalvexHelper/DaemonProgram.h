#pragma once

#include <string>

#include "Support/SimulatedLaptop.h"
#include "Support/SpawnedProcess.h"

namespace halvex::test {

/// The daemon program on `root`, as root or, through setpriv, as user 65534.
SpawnedProcess startDaemon(const std::string& root, bool asNobody = false);
inline SpawnedProcess startDaemon(const SimulatedLaptop& laptop, bool asNobody = false) {
    return startDaemon(laptop.rootPath(), asNobody);
}

/// Runs the daemon program on `root` as root and kills it the moment it first makes the
/// system call numbered `systemCall`: it leaves what a start killed there leaves, as a kill
/// at a random moment would only seldom show. The wait status of the program.
int startKilledAtFirst(const std::string& root, long systemCall);
/// Waits (for the real process) until its socket answers; false after a time only a fault
/// reaches.
bool waitUntilServing();

/// Asks the daemon to disable sleep, waiting for its answer (it runs pmset, a program of its
/// own) as long as only a fault would make it: the client's own time-out is for the
/// application.
void disableSleep();

/// The whole log file.
std::string logText();

/// True when the log holds `message` as a whole line.
bool logHolds(const std::string& message);

}  // namespace halvex::test
