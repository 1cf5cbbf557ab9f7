#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Halvex/HelperSetup/HelperInstallError.h"
#include "Platform/LoginItems/LoginItemStatus.h"
#include "Platform/Subprocess.h"

namespace halvex {

/// The daemon's installation as the application sees it: the job file that keys the
/// background approval, the administrator scripts and the installation report.
class HelperInstaller {
public:
    HelperInstaller() = delete;

    /// Runs a program and waits for it (Subprocess::run unless replaced in tests).
    using ToolRunner = std::function<SubprocessResult(
        const std::string& path, const std::vector<std::string>& args, const Subprocess::Options& options)>;

    /// The daemon's launchd job file (under the root prefix in force): the key of every
    /// background-approval query.
    static std::string daemonPlist();

    /// Said where the install is offered when the bundle's place does not allow it.
    static constexpr const char* moveFirstText =
        "Another user can change the folder Halvex is in. Move Halvex to Applications first.";

    /// The first folder from "/" down to the bundle that a user other than root and this
    /// one could change (see FolderTrust); absent when there is none. A user who may change
    /// such a folder could swap the bundle between the shell opening a script of it and the
    /// script checking its bundle, and so have their own program run as root: no script of
    /// the bundle is run as root, or offered to be, while there is one.
    static std::optional<std::string> untrustedFolder();
    /// Whether the bundle's scripts may be run as root: no untrusted folder.
    static bool installOffered() { return !untrustedFolder(); }

    /// "sudo /bin/sh '<install script>'" for the user to run by hand; absent when the
    /// application has no install script or the install is not offered.
    static std::optional<std::string> manualInstallCommand();

    /// Runs the bundle's script `name`.sh as root behind the administrator prompt, showing
    /// `prompt`. Blocks, for `scriptTimeLimit` seconds at most; run it off the main thread.
    /// Throws HelperInstallError, `failed` with `moveFirstText` when the install is not offered.
    static void runScript(const std::string& name, const std::string& prompt);

    /// A short message from the script runner's error output.
    static std::string summarize(const std::string& errorOutput);

    /// The installation report: paths, files, approval, probe, launchd's view and the
    /// end of the daemon's log. Blocks for a probe and one tool.
    static std::string diagnosticsReport();
    /// The text of a background-item status.
    static std::string describe(LoginItemStatus status);
    /// The text of a status by its raw value (0 to 3 are the known ones).
    static std::string describe(int rawStatus);
    /// "missing", or the item's owner and mode ("present, owner uid 0, mode 644").
    static std::string describeFile(const std::string& path);
    /// The first `maxLines` lines of a tool's output and error output, given `toolTimeLimit`
    /// seconds.
    static std::string capture(const std::string& tool, const std::vector<std::string>& arguments,
                               std::size_t maxLines);

    /// Time for someone to type the administrator password, and for the script to run.
    static constexpr double scriptTimeLimit = 600;
    /// Time for a tool of the report, which answers at once when it answers at all.
    static constexpr double toolTimeLimit = 10;

    /// Replaces the program runner (tests); an empty one restores the real one.
    static void setToolRunner(ToolRunner runner);
    /// Replaces the approval query of the report (the application sets its own); the
    /// default reports `notFound`.
    static void setApprovalQuery(std::function<LoginItemStatus(const std::string& plistPath)> query);

private:
    static SubprocessResult runTool(const std::string& path, const std::vector<std::string>& args,
                                    const Subprocess::Options& options);
};

}  // namespace halvex
