#pragma once

#include <string>
#include <string_view>

namespace halvex {

/// A logger of the system's unified log, named by subsystem and category.
class SystemLogger {
public:
    SystemLogger(std::string subsystem, std::string category)
        : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    /// Writes one message (to standard error, tagged with subsystem and category).
    void log(std::string_view message) const;

private:
    std::string subsystem_;
    std::string category_;
};

}  // namespace halvex
