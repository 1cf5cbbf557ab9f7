/*
 * Gives a started job a thread of its own, which launches the program, waits for it to exit,
 * pauses and launches it again until told to stop. mutex_ guards the job map and the approvals,
 * while a Job's own mutex guards the state its thread changes; where both are needed, mutex_ is
 * taken first. Stopping joins the thread and can take as long as the program needs to exit, so a
 * job leaves the map first and is stopped after mutex_ is released.
 */
#include "Machine/LaunchServices.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "Machine/MachineError.h"
#include "Platform/RootPrefix.h"
#include "Platform/Subprocess.h"

namespace halvex {
namespace {

/// The largest job file read.
constexpr std::uintmax_t maxPlistBytes = 64 * 1024;

// Returns the first match's characters up to the next "<" as they stand, with entities left
// undecoded. An empty string element gives an empty string, not nullopt, so bootstrap checks for
// both. The key goes into the pattern unescaped and must hold no regex metacharacters.
std::optional<std::string> stringForKey(const std::string& plist, const std::string& key) {
    const std::regex pattern("<key>" + key + R"(</key>\s*<string>([^<]*)</string>)");
    std::smatch match;
    if (!std::regex_search(plist, match, pattern)) return std::nullopt;
    return match[1].str();
}

/// A job label: reverse-DNS characters only, so that it names a file in a launch folder and nothing else.
bool isJobLabel(const std::string& text) {
    if (text.empty() || text.size() > 255 || text.front() == '.') return false;
    for (const char c : text) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '.' || c == '-' || c == '_';
        if (!allowed) return false;
    }
    return true;
}

/// The job file that `jobOrPlist` names: a label's file in the daemons folder, or a ".plist"
/// path right inside one of the launch folders. MachineError for anything else: the
/// answer is found as root and must not tell anyone whether some other file exists.
std::filesystem::path jobFile(const std::string& jobOrPlist) {
    if (isJobLabel(jobOrPlist))
        return std::filesystem::path(LaunchServices::daemonsFolder()) / (jobOrPlist + ".plist");
    const std::filesystem::path path(jobOrPlist);
    const bool inLaunchFolder =
        path.parent_path() == std::filesystem::path(LaunchServices::daemonsFolder()) ||
        path.parent_path() == std::filesystem::path(LaunchServices::agentsFolder());
    // The parent is compared as text, so a path through ".." is refused even where it would lead
    // back to the folder. The stem must be a label because approvalStatus looks the approval up by
    // it.
    if (!inLaunchFolder || path.extension() != ".plist" || !isJobLabel(path.stem().string())) {
        throw MachineError("not a job label or a job file in the launch folders: " + jobOrPlist);
    }
    return path;
}

}  // namespace

// The texts are set before the thread starts and then stay unchanged, so it reads them without a
// lock; mutex guards stopping, pid and starts. The thread refers to its Job and must be joined
// before the Job is destroyed.
struct LaunchServices::Job {
    std::string label;
    std::string plistPath;
    /// The program's path as the job file names it, and resolved under the root prefix.
    std::string program;
    std::string resolvedProgram;
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    std::optional<pid_t> pid;
    int starts = 0;
    std::thread thread;
};

LaunchServices::LaunchServices() = default;

LaunchServices::~LaunchServices() {
    std::map<std::string, std::unique_ptr<Job>> jobs;
    {
        std::lock_guard lock(mutex_);
        jobs.swap(jobs_);
    }
    for (auto& [label, job] : jobs) stopJob(std::move(job));
}

std::string LaunchServices::daemonsFolder() {
    return RootPrefix::resolve("/Library/LaunchDaemons");
}

std::string LaunchServices::agentsFolder() {
    return RootPrefix::resolve("/Library/LaunchAgents");
}

void LaunchServices::bootstrap(const std::string& plistPath) {
    const std::filesystem::path path(plistPath);
    if (path.parent_path() != std::filesystem::path(daemonsFolder()) || path.extension() != ".plist") {
        throw MachineError("Bootstrap failed: not a job file in " + daemonsFolder() + ": " + plistPath);
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > maxPlistBytes) throw MachineError("Bootstrap failed: cannot read " + plistPath);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const auto label = stringForKey(text.str(), "Label");
    const auto program = stringForKey(text.str(), "Program");
    if (!label || label->empty() || !program || !program->starts_with("/")) {
        throw MachineError("Bootstrap failed: " + plistPath + " has no Label or absolute Program");
    }
    auto job = std::make_unique<Job>();
    job->label = *label;
    job->plistPath = plistPath;
    job->program = *program;
    job->resolvedProgram = RootPrefix::resolve(*program);
    std::lock_guard lock(mutex_);
    // The check and the insertion share one lock, so two calls loading the same label cannot both
    // succeed.
    if (jobs_.count(*label) != 0) throw MachineError("Bootstrap failed: service already loaded: " + *label);
    Job& loaded = *job;
    jobs_.emplace(*label, std::move(job));
    if (approvedLocked(*label)) startLocked(loaded);
}

void LaunchServices::bootout(const std::string& label) {
    std::unique_ptr<Job> job;
    {
        std::lock_guard lock(mutex_);
        const auto found = jobs_.find(label);
        if (found == jobs_.end()) throw MachineError("Boot-out failed: no such process: " + label);
        job = std::move(found->second);
        jobs_.erase(found);
    }
    stopJob(std::move(job));
}

void LaunchServices::startLocked(Job& job) {
    // A joinable thread means the job is already supervised; assigning a new thread over it would
    // terminate the process.
    if (job.thread.joinable()) return;
    {
        std::lock_guard lock(job.mutex);
        job.stopping = false;
    }
    job.thread = std::thread([&job] { supervise(job); });
}

void LaunchServices::supervise(Job& job) {
    for (;;) {
        pid_t pid = 0;
        {
            std::unique_lock lock(job.mutex);
            if (job.stopping) return;
            // The launch shares a lock with the check of stopping, so a stop comes either before
            // it, and nothing is launched, or after it, and finds the pid to signal. A failed
            // launch leaves pid at 0, is not counted and is tried again after the pause.
            if (Subprocess::start(job.resolvedProgram, {}, pid) != 0) pid = 0;
            if (pid > 0) {
                job.pid = pid;
                ++job.starts;
            }
        }
        if (pid > 0) {
            int status = 0;
            // The job's lock is free here, so the job can be described or stopped while its
            // program runs. A wait interrupted by a signal is repeated.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        std::unique_lock lock(job.mutex);
        job.pid.reset();
        // Setting stopping ends the pause early. Otherwise, with a delay of 1 second, a program
        // that exits at 5 s is launched again at about 6 s.
        job.changed.wait_for(lock, std::chrono::duration<double>(restartDelay),
                             [&job] { return job.stopping; });
    }
}

void LaunchServices::stopJob(std::unique_ptr<Job> job) {
    if (!job) return;
    {
        std::lock_guard lock(job->mutex);
        // Set before the signal, so that the supervisor does not launch the program again once it
        // exits. The notification reaches a supervisor that is in its pause.
        job->stopping = true;
        if (job->pid) ::kill(*job->pid, SIGTERM);
        job->changed.notify_all();
    }
    if (job->thread.joinable()) job->thread.join();
}

std::optional<std::string> LaunchServices::describe(const std::string& label) const {
    std::lock_guard lock(mutex_);
    const auto found = jobs_.find(label);
    if (found == jobs_.end()) return std::nullopt;
    Job& job = *found->second;
    std::lock_guard jobLock(job.mutex);
    std::ostringstream out;
    out << "system/" << label << " = {\n";
    out << "\tpath = " << job.plistPath << "\n";
    out << "\tprogram = " << job.program << "\n";
    out << "\tstate = " << (job.pid ? "running" : "not running") << "\n";
    if (job.pid) out << "\tpid = " << *job.pid << "\n";
    out << "\truns = " << job.starts << "\n";
    out << "\tapproval = " << (approvedLocked(label) ? "allowed" : "requires approval") << "\n";
    out << "}\n";
    return out.str();
}

std::optional<pid_t> LaunchServices::runningPid(const std::string& label) const {
    std::lock_guard lock(mutex_);
    const auto found = jobs_.find(label);
    if (found == jobs_.end()) return std::nullopt;
    std::lock_guard jobLock(found->second->mutex);
    return found->second->pid;
}

void LaunchServices::loadInstalledJobs() {
    std::error_code error;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(daemonsFolder(), error)) {
        if (entry.path().extension() == ".plist" && entry.is_regular_file())
            files.push_back(entry.path().string());
    }
    for (const auto& file : files) {
        try {
            // A label already loaded also throws, so of two files with one label the first listed
            // wins, and jobs loaded earlier are left alone.
            bootstrap(file);
        } catch (const MachineError&) {
            // A broken job file is skipped, as at boot.
        }
    }
}

bool LaunchServices::approvedLocked(const std::string& label) const {
    const auto found = approval_.find(label);
    // A label with no recorded status may run; requiresApproval alone holds a job back.
    return found == approval_.end() || found->second != LoginItemStatus::requiresApproval;
}

LoginItemStatus LaunchServices::approvalStatus(const std::string& jobOrPlist) const {
    const std::filesystem::path file = jobFile(jobOrPlist);
    {
        std::lock_guard lock(mutex_);
        // The stem undoes what jobFile added: "a.b" becomes "a.b.plist" and then "a.b" again. A
        // recorded status wins over whether the file exists.
        const auto found = approval_.find(file.stem().string());
        if (found != approval_.end()) return found->second;
    }
    std::error_code error;
    return std::filesystem::exists(file, error) ? LoginItemStatus::enabled : LoginItemStatus::notFound;
}

void LaunchServices::setApproval(const std::string& label, LoginItemStatus status) {
    std::unique_ptr<Job> stopped;
    {
        std::lock_guard lock(mutex_);
        // Recorded even when the label is not loaded, so that a later bootstrap obeys it.
        approval_[label] = status;
        const auto found = jobs_.find(label);
        if (found == jobs_.end()) return;
        if (approvedLocked(label)) {
            startLocked(*found->second);
            return;
        }
        // A job switched off stops; it stays loaded and starts again once allowed.
        auto replacement = std::make_unique<Job>();
        // The old Job cannot be joined under mutex_ without blocking other calls, so a fresh one
        // with the same texts, no thread and a run count of 0 takes its place in the map.
        replacement->label = found->second->label;
        replacement->plistPath = found->second->plistPath;
        replacement->program = found->second->program;
        replacement->resolvedProgram = found->second->resolvedProgram;
        stopped = std::move(found->second);
        found->second = std::move(replacement);
    }
    stopJob(std::move(stopped));
}

void LaunchServices::recordLoginItemsOpened() {
    std::lock_guard lock(mutex_);
    ++loginItemsOpened_;
}

int LaunchServices::loginItemsOpened() const {
    std::lock_guard lock(mutex_);
    return loginItemsOpened_;
}

}  // namespace halvex
