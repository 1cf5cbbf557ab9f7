#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "Halvex/HelperSetup/AppLocation.h"
#include "Platform/Subprocess.h"

namespace halvex {

/// The move of the application into the Applications folder and its relaunch from
/// there. The copy is made beside the destination and renamed into place, so no
/// half-copied bundle is ever at the destination and nothing is removed before the
/// new copy is whole.
class Relocation {
public:
    /// Runs a tool and waits for it, within the options' time limit (Subprocess::run in
    /// the application).
    using ToolRunner = std::function<SubprocessResult(
        const std::string& path, const std::vector<std::string>& args, const Subprocess::Options& options)>;
    /// Starts a tool without waiting for it; 0 or the errno of the failure.
    using Starter = std::function<int(const std::string& path, const std::vector<std::string>& args)>;

    /// The failure the user sees when a tool fails.
    static constexpr const char* failureSummary =
        "Could not move Halvex to Applications. Drag it there from Finder instead.";
    /// The extended attribute that marks a download.
    static constexpr const char* quarantineAttribute = "user.com.apple.quarantine";
    /// Time for someone to type the administrator password, and for the copy it allows.
    static constexpr double toolTimeLimit = 600;

    struct Request {
        std::string source;
        std::string destination;
        AppLocation location;
        /// This process, which the relaunch waits for.
        pid_t pid = 0;
    };

    /// Whether this user may write into a folder.
    using WritableCheck = std::function<bool(const std::string& folder)>;

    explicit Relocation(ToolRunner runner = {}, Starter starter = {}, WritableCheck writable = {});

    /// Copies the bundle to the destination (behind the administrator prompt when the
    /// Applications folder is not writable), clears the download mark, moves an older
    /// copy and (from an ordinary folder) the source to the trash, and starts the
    /// relaunch. Throws HelperInstallError when a step fails, std::system_error when
    /// the copy or the trash fails. Waits for the copy and the administrator prompt:
    /// not on the main thread.
    void moveAndRelaunch(const Request& request) const;

    /// `path` in single quotes, each single quote in it written as '\''.
    static std::string shellQuoted(const std::string& path);
    /// The one shell command run with administrator rights: copy beside the
    /// destination, then replace the destination with the copy.
    static std::string adminCommand(const std::string& source, const std::string& destination, pid_t pid);
    /// The arguments of the administrator prompt for `command`.
    static std::vector<std::string> adminArguments(const std::string& command);
    /// The relaunch script: waits until `pid` has gone, polling every 0.2 s, then
    /// starts the program of the bundle named by its first argument.
    static std::string relaunchScript(pid_t pid);
    /// The sibling of `destination` that takes the copy before it is renamed into place.
    static std::string partialPath(const std::string& destination, pid_t pid);

private:
    void run(const std::string& tool, const std::vector<std::string>& arguments) const;

    ToolRunner runner_;
    Starter starter_;
    WritableCheck writable_;
};

}  // namespace halvex
