#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Date.h"
#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// Stateless questions about one process. Every answer that the system does not
/// give is absent (or empty); nothing here fails. Safe on any thread.
class ProcessInfoReader {
public:
    /// What the process report shows about one process.
    struct Details {
        std::optional<Pid> ppid;
        std::optional<std::string> user;  ///< account name of the effective user id
        std::optional<Date> started;      ///< whole seconds
        std::optional<int> threads;
        std::vector<std::string> arguments;  ///< argument 0 first
        bool operator==(const Details&) const = default;
    };

    /// The executable's full path, as UTF-8 (invalid bytes become U+FFFD).
    static std::optional<std::string> path(Pid pid, const ProcessTable& table = ProcessTable::system());
    /// The short process name; "pid <n>" when the system gives none. Never empty.
    static std::string shortName(Pid pid, const ProcessTable& table = ProcessTable::system());
    /// The argument vector, possibly empty; never the environment.
    static std::vector<std::string> arguments(Pid pid, const ProcessTable& table = ProcessTable::system());
    /// Parent, user, start, threads and arguments.
    static Details details(Pid pid, const ProcessTable& table = ProcessTable::system());
    /// The name rules and protection compare: the last component of the path, or the short name.
    static std::string executableName(Pid pid, const ProcessTable& table = ProcessTable::system());

    /// The part of `path` after its last slash, trailing slashes ignored ("/" stays "/").
    static std::string lastPathComponent(std::string_view path);

    /// The arguments of an argument record (see `ProcessTable::argumentRecord`);
    /// a short or truncated record gives what it holds.
    static std::vector<std::string> parseArgumentRecord(std::string_view record);
};

}  // namespace halvex
