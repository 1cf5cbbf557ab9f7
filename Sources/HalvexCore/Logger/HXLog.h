#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Platform/Clock.h"
#include "Platform/SystemLog.h"

namespace halvex {

/// The programs' logging: unified-log loggers and the append-only log file.
class HXLog {
public:
    HXLog() = delete;

    /// "com.halvex.app", category "app".
    static const SystemLogger& app();
    /// "com.halvex.app", category "smc".
    static const SystemLogger& smc();
    /// "com.halvex.helper", category "helper".
    static const SystemLogger& helper();

    /// Appends "[" time "] " message "\n" to the log file; a file past 1 MiB is replaced by
    /// the new line. Never fails; a process that may not write the file loses the line.
    static void file(std::string_view message);

    /// The log file's path under the root prefix.
    static std::string filePath();

    /// The clock the time stamps come from (the system clock unless replaced).
    static void useClock(std::shared_ptr<const Clock> clock);
};

}  // namespace halvex
