/*
 * Runs a bundled shell script with administrator rights, offers the install command to run by
 * hand, and writes a diagnostics report. Before a script runs or a command is offered, the path
 * down to it is checked for entries another user could change, and a finding becomes a refusal
 * text instead. Scripts and command line tools start through `runTool`; their captured output
 * becomes either an error for the user or a section of the report. The replaceable hooks are
 * shared by the whole process and guarded by one lock.
 */
#include "Halvex/HelperSetup/HelperInstaller.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <regex>
#include <system_error>

#include "Halvex/HelperSetup/AppLocation.h"
#include "Halvex/HelperSetup/FolderTrust.h"
#include "Halvex/HelperSetup/HelperLogTail.h"
#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "Platform/Bundle/MainBundle.h"
#include "Platform/RegularFile.h"
#include "Platform/RootPrefix.h"
#include "Platform/Trimmed.h"
#include "Platform/Utf8.h"

namespace halvex {
namespace {

constexpr const char* installScriptName = "install-helper";
constexpr const char* uninstallScriptName = "uninstall-helper";
constexpr const char* scriptExtension = "sh";
/// The bundle's own copy of the daemon, relative to the bundle.
constexpr const char* bundledHelper = "/Contents/Library/PrivilegedHelperTools/com.halvex.helper";
constexpr const char* helperLog = "/var/log/halvex-helper.log";

/// The administrator prompt's script: the path reaches the shell only as a quoted word.
constexpr const char* adminScript =
    "on run argv\n"
    "    do shell script \"/bin/sh \" & quoted form of (item 1 of argv) with prompt (item 2 of argv) "
    "with administrator privileges\n"
    "end run";

// Guards the three hooks below. Users of a hook copy it under the lock and call the copy after
// releasing it: a slow hook then blocks nobody, and a hook that calls a setter does not deadlock
// on this non-recursive mutex.
std::mutex hooksLock;
HelperInstaller::ToolRunner toolRunner;
std::function<LoginItemStatus(const std::string&)> approvalQuery;
std::function<void()> folderCheckObserver;

// Output with even one invalid byte is dropped whole, so callers must expect an empty text from a
// tool that did print something.
std::string decodedOrEmpty(const std::string& bytes) {
    return isValidUtf8(bytes) ? bytes : std::string();
}

bool containsCaseInsensitive(const std::string& text, std::string_view needle) {
    // `std::tolower` is undefined for negative values other than EOF, hence the unsigned
    // parameter.
    const auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    std::string folded(text.size(), '\0');
    std::transform(text.begin(), text.end(), folded.begin(), lower);
    std::string wanted(needle.size(), '\0');
    std::transform(needle.begin(), needle.end(), wanted.begin(), lower);
    return folded.find(wanted) != std::string::npos;
}

/// Reads up to `size` bytes, fewer only at the end of the file; -1 when the read fails.
ssize_t readFully(int fd, char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = ::read(fd, buffer + done, size - done);
        // A signal that interrupts the read before any data arrived is no failure; the same read
        // is tried again.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return -1;
        if (count == 0) break;
        done += static_cast<std::size_t>(count);
    }
    return static_cast<ssize_t>(done);
}

/// Whether two regular files hold the same bytes; anything else at either path (a FIFO, a
/// link, a file larger than any daemon program) is not the same.
bool sameContents(const std::string& a, const std::string& b) {
    // 512 shifted by 20 bits is 512 MiB.
    constexpr RegularFile::Options options{.limit = std::size_t(512) << 20};
    const auto first = RegularFile::open(a, options);
    const auto second = RegularFile::open(b, options);
    // Different sizes settle the answer without reading any contents.
    if (first.result != RegularFile::Result::read || second.result != RegularFile::Result::read ||
        first.info.st_size != second.info.st_size) {
        return false;
    }
    std::vector<char> left(64 * 1024);
    std::vector<char> right(left.size());
    for (;;) {
        // Both buffers are filled as far as the files allow, so equal counts mean the same offsets
        // are compared. A plain `read` may return fewer bytes for one file than for the other,
        // which would make equal files look different. A failed second read gives -1, which never
        // equals `got` here.
        const ssize_t got = readFully(first.fd.get(), left.data(), left.size());
        if (got < 0 || readFully(second.fd.get(), right.data(), right.size()) != got) return false;
        // Both files ended together with no difference found.
        if (got == 0) return true;
        if (!std::equal(left.begin(), left.begin() + got, right.begin())) return false;
    }
}

/// The first `maxLines` pieces of `text` split at line feeds (empty ones kept), joined again.
std::string firstLines(const std::string& text, std::size_t maxLines) {
    // With `maxLines` 2, "a\nb\nc" gives "a\nb". A closing line feed counts as starting one more,
    // empty piece, so "a\n" with room for 2 stays "a\n".
    std::string kept;
    std::size_t lines = 0;
    std::size_t start = 0;
    while (lines < maxLines) {
        const auto end = text.find('\n', start);
        if (lines > 0) kept += '\n';
        kept += text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        ++lines;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return kept;
}

// `lstat` does not follow links, so a link whose target is gone still counts as existing.
bool pathExists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::string HelperInstaller::daemonPlist() {
    return RootPrefix::resolve(HelperClient::plistPath);
}

void HelperInstaller::setToolRunner(ToolRunner runner) {
    std::lock_guard lock(hooksLock);
    toolRunner = std::move(runner);
}

void HelperInstaller::setApprovalQuery(std::function<LoginItemStatus(const std::string&)> query) {
    std::lock_guard lock(hooksLock);
    approvalQuery = std::move(query);
}

void HelperInstaller::setFolderCheckObserver(std::function<void()> observer) {
    std::lock_guard lock(hooksLock);
    folderCheckObserver = std::move(observer);
}

SubprocessResult HelperInstaller::runTool(const std::string& path, const std::vector<std::string>& args,
                                          const Subprocess::Options& options) {
    ToolRunner runner;
    {
        std::lock_guard lock(hooksLock);
        runner = toolRunner;
    }
    // Without a runner set, the real subprocess is started.
    return runner ? runner(path, args, options) : Subprocess::run(path, args, options);
}

std::optional<HelperInstaller::Untrusted> HelperInstaller::untrusted(
    const std::vector<std::string>& scripts) {
    std::function<void()> observer;
    {
        std::lock_guard lock(hooksLock);
        observer = folderCheckObserver;
    }
    // Runs before the first folder is examined, and on every check, whatever its outcome.
    if (observer) observer();
    const std::string bundle = MainBundle::path();
    const uid_t user = ::getuid();
    // Down to the bundle's folder first, so that what fails after it is the bundle's own.
    if (auto above =
            FolderTrust::firstUntrusted(std::filesystem::path(bundle).parent_path().string(), user)) {
        return Untrusted{std::move(*above), false};
    }
    // Each walk starts again at "/", but the folders above the bundle have just passed, so a
    // finding here is put down to the bundle itself. That flag decides the advice: download again
    // for the bundle, move first for the folders above it.
    for (const auto& script : scripts) {
        if (auto inside = FolderTrust::firstUntrusted(script, user))
            return Untrusted{std::move(*inside), true};
    }
    return std::nullopt;
}

std::optional<HelperInstaller::Untrusted> HelperInstaller::untrusted() {
    std::vector<std::string> scripts;
    for (const char* name : {installScriptName, uninstallScriptName}) {
        // A script the bundle lacks is left out of the check; its absence is reported by whoever
        // needs it, as `runScript` does.
        if (auto script = MainBundle::resourcePath(name, scriptExtension))
            scripts.push_back(std::move(*script));
    }
    return untrusted(scripts);
}

std::optional<std::string> HelperInstaller::untrustedPath() {
    auto found = untrusted();
    if (!found) return std::nullopt;
    return std::move(found->path);
}

std::optional<std::string> HelperInstaller::refusalText() {
    const auto found = untrusted();
    if (!found) return std::nullopt;
    return found->inBundle ? downloadAgainText : moveFirstText;
}

// One check decides both fields, so an offer never holds a refusal and a command together. It
// covers the uninstall script too, so a finding there also withholds the install command. When the
// install script is missing, both fields stay as they were constructed.
InstallOffer HelperInstaller::installOffer() {
    InstallOffer offer;
    if (const auto found = untrusted()) {
        offer.refusal = found->inBundle ? downloadAgainText : moveFirstText;
        return offer;
    }
    const auto script = MainBundle::resourcePath(installScriptName, scriptExtension);
    if (!script) return offer;
    std::string quoted = "'";
    for (const char c : *script) {
        // Nothing can be escaped inside single quotes, so a quote in the path closes the word,
        // adds an escaped quote and opens the word again: /a/it's.sh becomes '/a/it'\''s.sh'.
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    offer.manualCommand = "sudo /bin/sh " + quoted + "'";
    return offer;
}

std::optional<std::string> HelperInstaller::manualInstallCommand() {
    return installOffer().manualCommand;
}

// Returns only on success; every other outcome leaves as a `HelperInstallError`. The path is
// checked on each run rather than taken from an earlier offer, because folders may have changed in
// between.
void HelperInstaller::runScript(const std::string& name, const std::string& prompt) {
    const auto script = MainBundle::resourcePath(name, scriptExtension);
    if (!script) throw HelperInstallError::missingResource(name + "." + scriptExtension);
    if (const auto found = untrusted({*script})) {
        throw HelperInstallError::failed(found->inBundle ? downloadAgainText : moveFirstText,
                                         "Another user can change " + found->path + ".");
    }
    Subprocess::Options options;
    options.captureOutput = true;
    // Just the error stream is captured, so `result.output` below holds what osascript wrote
    // there, including the error text of a failed script.
    options.captured = Subprocess::Options::Streams::error;
    options.timeLimit = scriptTimeLimit;
    // The script path and the prompt travel as items 1 and 2 of `argv`. Neither is pasted into the
    // AppleScript source, so quotes in them cannot alter it.
    const auto result =
        runTool(RootPrefix::resolve("/usr/bin/osascript"), {"-e", adminScript, *script, prompt}, options);
    if (!result.launched) {
        throw HelperInstallError::failed(
            "Could not start the installer: " + std::generic_category().message(result.launchError), "");
    }
    if (result.succeeded()) return;
    const std::string text = decodedOrEmpty(result.output);
    // AppleScript reports a cancelled dialog as error -128. Either the number or the words are
    // enough, and this comes before the general failure so that cancelling is not shown as a
    // fault.
    if (text.find("(-128)") != std::string::npos || containsCaseInsensitive(text, "User canceled")) {
        throw HelperInstallError::cancelled();
    }
    throw HelperInstallError::failed(summarize(text), text);
}

// Reduces osascript's error output to one line for the user: "0:52: execution error: Disk is full.
// (1)" becomes "Disk is full.". The text up to and including the marker goes first, then the first
// line that is not empty is taken, then the error number at its end is cut. Without a marker the
// search starts at the beginning of the output.
std::string HelperInstaller::summarize(const std::string& errorOutput) {
    std::string_view text = errorOutput;
    static constexpr std::string_view marker = "execution error: ";
    if (const auto at = text.find(marker); at != std::string_view::npos)
        text.remove_prefix(at + marker.size());
    std::string line;
    while (!text.empty()) {
        // Without a line feed `end` is `npos`, and `substr` then takes the whole remainder.
        const auto end = text.find('\n');
        const auto piece = text.substr(0, end);
        if (!piece.empty()) {
            line = piece;
            break;
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    static const std::regex errorNumber(R"(\s*\(-?\d+\)\s*$)");
    line = std::regex_replace(line, errorNumber, "");
    const std::string summary(trimmed(line));
    // Covers empty output, undecodable output and a line that held nothing but an error number.
    return summary.empty() ? "The helper installer failed." : summary;
}

std::string HelperInstaller::describe(LoginItemStatus status) {
    // The cast ties the enumerators' numbers to the cases of the overload below; renumbering them
    // would change the report's words.
    return describe(static_cast<int>(status));
}

// Takes a plain number so that a value outside the known states is still reported, as in "unknown
// (7)".
std::string HelperInstaller::describe(int rawStatus) {
    switch (rawStatus) {
        case 0:
            return "notRegistered";
        case 1:
            return "enabled";
        case 2:
            return "requiresApproval (turned off in Login Items & Extensions)";
        case 3:
            return "notFound";
        default:
            return "unknown (" + std::to_string(rawStatus) + ")";
    }
}

std::string HelperInstaller::describeFile(const std::string& path) {
    struct stat info;
    // Any `lstat` failure reads as "missing", a folder that may not be searched included. A link
    // is described itself, not its target.
    if (::lstat(path.c_str(), &info) != 0) return "missing";
    char mode[16];
    // The mask drops the file type and keeps the permission, set-id and sticky bits, in octal: a
    // regular file with mode 0100755 prints "755".
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(info.st_mode & 07777));
    return "present, owner uid " + std::to_string(info.st_uid) + ", mode " + mode;
}

// Gives a report section in every case: a tool that cannot be started yields a bracketed reason
// instead of an error, and the exit status is not looked at, since a failing tool's output is
// still worth showing.
std::string HelperInstaller::capture(const std::string& tool, const std::vector<std::string>& arguments,
                                     std::size_t maxLines) {
    Subprocess::Options options;
    options.captureOutput = true;
    options.captured = Subprocess::Options::Streams::outputAndError;
    options.timeLimit = toolTimeLimit;
    const auto result = runTool(tool, arguments, options);
    if (!result.launched) {
        return "(could not run " + tool + ": " + std::generic_category().message(result.launchError) + ")";
    }
    return firstLines(decodedOrEmpty(result.output), maxLines);
}

// Gathers the sections in a fixed order and joins them with line feeds, without one at the end.
// Problems found on the way, such as a missing file or a tool that does not start, become text in
// their section, so the remaining ones still appear.
std::string HelperInstaller::diagnosticsReport() {
    const std::string bundle = MainBundle::path();
    const std::string installed = RootPrefix::resolve(HelperClient::helperPath);
    const std::string shipped = bundle + bundledHelper;
    std::vector<std::string> lines;
    lines.push_back("App path: " + bundle);
    lines.push_back("App location: " + AppLocation::current().reportText());
    lines.push_back("Helper binary: " + describeFile(installed));
    lines.push_back("Helper plist: " + describeFile(RootPrefix::resolve(HelperClient::plistPath)));
    lines.push_back("Helper socket: " + describeFile(RootPrefix::resolve(HelperClient::socketPath)));
    // The comparison needs both files; if either is absent its line is left out rather than
    // reported as false.
    if (pathExists(shipped) && pathExists(installed)) {
        lines.push_back(std::string("Installed helper matches this app's copy: ") +
                        (sameContents(shipped, installed) ? "true" : "false"));
    }
    std::function<LoginItemStatus(const std::string&)> query;
    {
        std::lock_guard lock(hooksLock);
        query = approvalQuery;
    }
    // With no query set, the status reads "notFound".
    lines.push_back("Background item status: " +
                    describe(query ? query(daemonPlist()) : LoginItemStatus::notFound));
    lines.push_back("Probe: " + HelperClient().probe(2.0).summary());
    const std::string label(HelperClient::label);
    lines.push_back("--- launchctl print system/" + label + " ---");
    // At most 30 lines of the tool's output are kept, to bound the size of the report.
    lines.push_back(capture(RootPrefix::resolve("/bin/launchctl"), {"print", "system/" + label}, 30));
    lines.push_back("--- helper log (last 25 lines) ---");
    // Read here rather than by a tool: another user may put a FIFO at the path, which a
    // tool would wait on for ever.
    lines.push_back(
        firstLines(HelperLogTail::lastLines(RootPrefix::resolve(helperLog)), HelperLogTail::maxLines));
    std::string report;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) report += '\n';
        report += lines[i];
    }
    return report;
}

}  // namespace halvex
