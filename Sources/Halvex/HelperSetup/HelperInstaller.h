#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Halvex/HelperSetup/HelperInstallError.h"
#include "Halvex/HelperSetup/InstallOffer.h"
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

    /// Said where the install is offered when a folder above the bundle does not allow it.
    static constexpr const char* moveFirstText =
        "Another user can change the folder Halvex is in. Move Halvex to Applications first.";
    /// Said there when the bundle's own folders or scripts do not allow it: a move takes
    /// their owners and modes along, so only a fresh copy helps.
    static constexpr const char* downloadAgainText =
        "Another user can change Halvex's own files. Download Halvex again.";

    /// The first folder or file that a user other than root and this one could change (see
    /// FolderTrust), from "/" down to each administrator script of the bundle and the
    /// script itself; absent when there is none. Whoever may change one could put a script
    /// of their own where the administrator prompt runs it as root (in a folder above the
    /// bundle, by swapping the bundle between the shell opening the script and the script
    /// checking its bundle): no script of the bundle is run as root, or offered to be,
    /// while there is one.
    static std::optional<std::string> untrustedPath();
    /// What is said in place of the install while there is an untrusted path:
    /// `moveFirstText` above the bundle, `downloadAgainText` in it; absent while it is offered.
    static std::optional<std::string> refusalText();
    /// Whether the bundle's scripts may be run as root: no untrusted path.
    static bool installOffered() { return !untrustedPath(); }
    /// The refusal text and the manual install command, from one folder check.
    /// Blocks for the walk and the group and password databases it may read (a network
    /// account service can make them slow): the interface has it from the model, which runs
    /// it off the main thread.
    static InstallOffer installOffer();

    /// "sudo /bin/sh '<install script>'" for the user to run by hand; absent when the
    /// application has no install script or the install is not offered. Blocks for the
    /// folder check, as `installOffer` does.
    static std::optional<std::string> manualInstallCommand();

    /// Runs the bundle's script `name`.sh as root behind the administrator prompt, showing
    /// `prompt`. Blocks, for `scriptTimeLimit` seconds at most; run it off the main thread.
    /// Throws HelperInstallError, `failed` with the refusal text when the install is not offered.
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
    /// Called on the thread of every folder check as it starts (tests count them and note
    /// where they ran); an empty one removes it.
    static void setFolderCheckObserver(std::function<void()> observer);

private:
    /// A path another user could change, and whether it is the bundle or inside it.
    struct Untrusted {
        std::string path;
        bool inBundle;
    };
    /// The first untrusted path down to the bundle, then down to each of `scripts`.
    static std::optional<Untrusted> untrusted(const std::vector<std::string>& scripts);
    /// The same for the administrator scripts the bundle has.
    static std::optional<Untrusted> untrusted();
    static SubprocessResult runTool(const std::string& path, const std::vector<std::string>& args,
                                    const Subprocess::Options& options);
};

}  // namespace halvex
