/*
 * Puts a copy of the bundle at the destination, then starts the program from there. A writable
 * folder is handled in this process; otherwise one shell command does the same replacement through
 * osascript. Both ways build the copy under a temporary sibling name and rename it last. The tool
 * runner, the starter and the writable check are replaceable functions, and the shared path and
 * quoting helpers keep no state.
 */
#include "Halvex/App/Relocation.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "Halvex/App/BundleCopy.h"
#include "Halvex/HelperSetup/HelperInstallError.h"
#include "Platform/Desktop/Trash.h"
#include "Platform/RootPrefix.h"
#include "Platform/Trimmed.h"
#include "Platform/Utf8.h"

namespace halvex {
namespace {

bool isWritable(const std::string& folder) {
    return ::access(folder.c_str(), W_OK) == 0;
}

// Looks at the entry itself and does not follow a link, so a dangling symbolic link counts as
// present. An error other than absence reads as not present.
bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace

// An empty function selects the real implementation, so callers pass only the parts they want to
// replace.
Relocation::Relocation(ToolRunner runner, Starter starter, WritableCheck writable)
    : runner_(runner ? std::move(runner)
                     : ToolRunner([](const std::string& path, const std::vector<std::string>& args,
                                     const Subprocess::Options& options) {
                           return Subprocess::run(path, args, options);
                       })),
      starter_(starter ? std::move(starter)
                       : Starter([](const std::string& path, const std::vector<std::string>& args) {
                             // The shell outlives this process, which exits right after.
                             pid_t pid = 0;
                             return Subprocess::start(path, args, pid);
                         })),
      writable_(writable ? std::move(writable) : WritableCheck(isWritable)) {}

// Inside single quotes the shell treats every character literally except the quote itself. So each
// quote closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Relocation::shellQuoted(const std::string& path) {
    std::string quoted = "'";
    for (const char c : path) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// Staying in the destination's folder lets the last step be a plain rename. For
// /Applications/Halvex.app and pid 42 this gives /Applications/.Halvex.app.partial-42; the leading
// dot hides it from ordinary listings.
std::string Relocation::partialPath(const std::string& destination, pid_t pid) {
    const std::filesystem::path target(destination);
    return (target.parent_path() / ("." + target.filename().string() + ".partial-" + std::to_string(pid)))
        .string();
}

// All paths are quoted before they are joined, since the result is parsed by a shell. The && chain
// stops at the first failing step, and the || branch turns that into exit status 1. With -T, mv
// treats the target as the final name and never moves the copy inside an existing folder.
std::string Relocation::adminCommand(const std::string& source, const std::string& destination, pid_t pid) {
    const std::string partial = shellQuoted(partialPath(destination, pid));
    const std::string target = shellQuoted(destination);
    // The old copy goes only once the new one is whole; a failed copy leaves nothing behind.
    return "/bin/rm -rf " + partial + " && /bin/cp -a " + shellQuoted(source) + " " + partial +
           " && /bin/rm -rf " + target + " && /bin/mv -T " + partial + " " + target + " || { /bin/rm -rf " +
           partial + "; exit 1; }";
}

// The command travels as an argument of the script and is read back as item 1 of argv, so it needs
// no AppleScript escaping.
std::vector<std::string> Relocation::adminArguments(const std::string& command) {
    return {"-e", "on run argv", "-e",   "do shell script (item 1 of argv) with administrator privileges",
            "-e", "end run",     command};
}

// Signal 0 delivers nothing and only tests whether the process can be signalled. The path arrives
// as $1 instead of being pasted into the text, and exec lets the program replace the shell.
std::string Relocation::relaunchScript(pid_t pid) {
    return "while kill -0 " + std::to_string(pid) +
           " 2>/dev/null; do sleep 0.2; done; exec \"$1/Contents/MacOS/Halvex\"";
}

void Relocation::run(const std::string& tool, const std::vector<std::string>& arguments) const {
    Subprocess::Options options;
    options.captureOutput = true;
    options.captured = Subprocess::Options::Streams::error;
    options.timeLimit = toolTimeLimit;
    const auto result = runner_(tool, arguments, options);
    // A tool that never started is a system error with its errno; one that ran and failed is
    // reported below with its error output.
    if (!result.launched)
        throw std::system_error(result.launchError, std::generic_category(), result.launchErrorText);
    if (result.succeeded()) return;
    // Output that is not valid UTF-8 is dropped, and the user then sees the summary without
    // detail.
    const std::string detail =
        isValidUtf8(result.output) ? std::string(trimmed(result.output)) : std::string();
    throw HelperInstallError::failed(failureSummary, detail);
}

void Relocation::moveAndRelaunch(const Request& request) const {
    const std::string folder = std::filesystem::path(request.destination).parent_path().string();
    if (writable_(folder)) {
        const std::string partial = partialPath(request.destination, request.pid);
        // An earlier process with the same pid may have left a copy under this name.
        if (exists(partial)) std::filesystem::remove_all(partial);
        BundleCopy::copyTree(request.source, partial);
        try {
            // The old bundle must go before the rename, because rename cannot replace a folder
            // that has contents. By now the new copy is complete.
            if (exists(request.destination)) Trash::moveToTrash(request.destination);
            if (::rename(partial.c_str(), request.destination.c_str()) != 0)
                throw std::system_error(errno, std::generic_category(), "cannot rename " + partial);
        } catch (...) {
            // The error_code form does not throw, so the exception rethrown below is the one that
            // stopped the move.
            std::error_code ignored;
            std::filesystem::remove_all(partial, ignored);
            throw;
        }
    } else {
        run(RootPrefix::resolve("/usr/bin/osascript"),
            adminArguments(adminCommand(request.source, request.destination, request.pid)));
    }
    BundleCopy::removeAttribute(request.destination, quarantineAttribute);
    // A source of another kind, such as a download, stays where it is. Trashing is a courtesy
    // here: the new copy is already in place, so a failure does not stop the relaunch.
    if (request.location.kind() == AppLocation::Kind::folder) {
        const std::string sourceFolder = std::filesystem::path(request.source).parent_path().string();
        if (writable_(sourceFolder)) {
            try {
                Trash::moveToTrash(request.source);
            } catch (const std::system_error&) {
            }
        }
    }
    // With sh -c, the word after the script becomes $0 and the destination becomes $1. This comes
    // last, as the script starts the new copy as soon as this process ends.
    if (const int error =
            starter_("/bin/sh", {"-c", relaunchScript(request.pid), "relaunch", request.destination}))
        throw std::system_error(error, std::generic_category(), "cannot start the relaunch");
}

}  // namespace halvex
