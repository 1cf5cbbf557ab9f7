#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace halvex {

/// The halvex-machine command line: serve the laptop, or act on a running one.
class MachineCommandLine {
public:
    MachineCommandLine(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    /// Runs one command (arguments without the program name); returns the exit status:
    /// 0 done, 1 failed, 2 usage.
    int run(const std::vector<std::string>& args);

private:
    int serve(const std::vector<std::string>& options);
    int control(const nlohmann::json& request, const std::string& done);
    int status();
    int smcRead(const std::string& key);
    int smcWrite(const std::string& key, const std::string& hex);
    int native(const std::vector<std::string>& args);
    int consoleUser(const std::vector<std::string>& args);
    int usage();
    int fail(const std::string& text);

    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace halvex
